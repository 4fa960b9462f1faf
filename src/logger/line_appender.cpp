/*
 * Encodes text lines as Windows-1252 and hands them to appendToFile.
 */
#include "logger/line_appender.h"

#include "platform/file_access.h"
#include "platform/records.h"

bool appendTextLine(const QString& fileName, const QString& header, const QString& line,
                    QString* error)
{
    // The header is encoded on every call, needed or not.
    return appendToFile(fileName, toWindows1252(line), {toWindows1252(header), 1}, error);
}
