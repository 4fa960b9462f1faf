#include "logger/line_appender.h"

#include "platform/records.h"

#include <QFile>

bool appendTextLine(const QString& fileName, const QString& header, const QString& line,
                    QString* error)
{
    QFile file(fileName);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 oldSize = file.size();
    const QByteArray bytes = toWindows1252(existed ? line : header + line);
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    if (error)
        *error = file.errorString();
    if (existed)
        file.resize(oldSize);
    else
        file.remove();
    return false;
}
