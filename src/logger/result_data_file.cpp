#include "logger/result_data_file.h"

#include "platform/file_access.h"

namespace {

constexpr int channelNameLength = 20;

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
    return appendToFile(fileName, bytes, {{}, bytes.size()}, error);
}
