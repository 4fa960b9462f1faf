#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The store file: the datalogger's running log, one tab-separated line per scan,
// Windows-1252 with CR LF line ends.

// Blanks appended up to 20 characters; a longer text is kept whole.
QString padColumn(const QString& text);

// storeFileBase + ".txt", or storeFileBase itself when it already holds ".txt".
QString storeFileName(const QString& storeFileBase);

// Columns 0 to 3 of one row of the last-scan grid: channel, value, units, time acquired.
using LastScanCells = std::array<QString, 4>;

// The header line (CR LF included). columnHeaders are the captions of the four
// last-scan grid columns; unitSerials holds one serial number per channel (empty
// when none was typed), so its size is the number of channels.
QString storeFileHeader(const LastScanCells& columnHeaders, const QStringList& unitSerials);

// One data line (CR LF included) for a scan at `now` (a day count): its time and
// date in the locale formats, the cells of every last-scan row, the raw standard
// reading and the run state.
QString storeFileDataLine(double now, const std::vector<LastScanCells>& rows,
                          const QString& rawStandardReading, const QString& runState);

// Appends the data line to the store file of storeFileBase, creating the file with
// the header first when it does not exist.
bool appendStoreFileLine(const QString& storeFileBase, const QString& header,
                         const QString& dataLine, QString* error = nullptr);
