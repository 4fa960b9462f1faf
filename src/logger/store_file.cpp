#include "logger/store_file.h"

#include "logger/line_appender.h"
#include "platform/number_text.h"

namespace {

constexpr int columnWidth = 20;
const QString tab = QStringLiteral("\t");
const QString lineEnd = QStringLiteral("\r\n");

} // namespace

QString padColumn(const QString& text)
{
    return text.size() >= columnWidth ? text : text.leftJustified(columnWidth, u' ');
}

QString storeFileName(const QString& storeFileBase)
{
    return storeFileBase.contains(QStringLiteral(".txt")) ? storeFileBase
                                                          : storeFileBase + QStringLiteral(".txt");
}

QString storeFileHeader(const LastScanCells& columnHeaders, const QStringList& unitSerials)
{
    QString header = padColumn(QStringLiteral("Time Logged")) + tab
        + padColumn(QStringLiteral("Date Logged")) + tab;
    for (const QString& serial : unitSerials) {
        for (const QString& caption : columnHeaders) {
            header += padColumn(caption);
            if (!serial.isEmpty())
                header += QStringLiteral(" (") + serial + u')';
            header += tab;
        }
    }
    return header + padColumn(QStringLiteral("Raw Standard")) + tab
        + padColumn(QStringLiteral("Run State")) + lineEnd;
}

QString storeFileDataLine(double now, const std::vector<LastScanCells>& rows,
                          const QString& rawStandardReading, const QString& runState)
{
    QString line = padColumn(timeText(now)) + tab + padColumn(dateText(now)) + tab;
    for (const LastScanCells& row : rows) {
        for (const QString& cell : row)
            line += padColumn(cell) + tab;
    }
    return line + padColumn(rawStandardReading) + tab + runState + lineEnd;
}

bool appendStoreFileLine(const QString& storeFileBase, const QString& header,
                         const QString& dataLine, QString* error)
{
    return appendTextLine(storeFileName(storeFileBase), header, dataLine, error);
}
