#pragma once

#include <QString>
#include <QStringList>

class TDataloggerWindow;

// Steps on the datalogger's pages as a technician takes them for a calibration run.

// A click in a live channel's "SP" (column 7) or "Ref" (column 6) cell.
void clickLiveChannel(TDataloggerWindow* logger, int col, int row);

// Enters the setpoints, three readings of which two must be stable, a scan every 15
// seconds and the parking temperature, then presses Start and names the results folder
// runName in the folder dialog.
void startCalibrationRun(TDataloggerWindow* logger, const QStringList& setpoints, const QString& park,
                         const QString& runName);
