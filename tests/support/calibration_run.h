#pragma once

#include <QString>
#include <QStringList>

class TDataloggerWindow;

// Steps on the datalogger's pages as a technician takes them for a calibration run.

// A click in a live channel's "SP" (column 7) or "Ref" (column 6) cell.
void clickLiveChannel(TDataloggerWindow* logger, int col, int row);

// Presses Start, soon after the instruments started: a setpoint source may not have read
// its setpoint yet (many read it late in their command cycle), and should Start ask
// about a channel without a reading, the test is started anyway.
void pressStartAnyway(TDataloggerWindow* logger);

// Enters the setpoints, three readings of which two must be stable, a scan every 15
// seconds and the parking temperature, then presses Start (as pressStartAnyway) and names
// the results folder runName in the folder dialog.
void startCalibrationRun(TDataloggerWindow* logger, const QStringList& setpoints, const QString& park,
                         const QString& runName);
