#include "logger/result_data_file.h"

#include <QFile>

namespace {

constexpr int channelNameLength = 20;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString cleanFileNameText(const QString& text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString cleaned = text;
    for (QChar& c : cleaned) {
        if (c.unicode() < 0x20 || forbidden.contains(c))
            c = u'_';
    }
    return cleaned;
}

QString resultFileName(const QString& storeFileBase, int channelNumber, const QString& channelName,
                       const std::optional<QString>& unitSerial)
{
    const QString serial = unitSerial ? cleanFileNameText(*unitSerial) : QStringLiteral(" None");
    return storeFileBase + u'-' + QString::number(channelNumber) + u'-'
        + cleanFileNameText(channelName.left(channelNameLength)) + u'-' + serial
        + QStringLiteral(".qrx");
}

bool appendResultRecord(const QString& fileName, const ChannelResultRecord& record, QString* error)
{
    const QByteArray bytes = writeChannelResultRecord(record);
    QFile file(fileName);
    const bool existed = file.exists();
    if (!file.open(QIODevice::ReadWrite)) {
        setError(error, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    // A partial record left at the end (an interrupted write) is overwritten, so
    // every record stays at a multiple of the record size.
    const qint64 position = oldSize - oldSize % bytes.size();
    const bool written = file.seek(position) && file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        setError(error, file.errorString());
        if (existed)
            file.resize(oldSize);
        else
            file.remove();
        return false;
    }
    return true;
}
