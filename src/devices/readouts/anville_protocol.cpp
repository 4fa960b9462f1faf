/*
 * Builds the request for all channels and cuts the answering line into value texts, keeping no
 * state between calls. A line has to pass isReadingLine before channelFields splits it, because
 * the split relies on the leading "/A".
 */
#include "devices/readouts/anville_protocol.h"

namespace AnvilleProtocol {

namespace {
constexpr int fieldWidth = 10;
}

QByteArray request(int channels)
{
    return "/0C1A" + QByteArray::number(channels) + "\r\n";
}

LineSettings lineSettings(bool fourXFive)
{
    return fourXFive ? LineSettings{9600, 8, 'N', 1} : LineSettings{9600, 7, 'O', 1};
}

bool isReadingLine(const QString& line)
{
    return line.startsWith(QLatin1String("/A"));
}

QStringList channelFields(const QString& line)
{
    QStringList fields;
    QString field;
    // Starts past the "/": "/A12.5 13.0 " gives an empty field at the "A", dropped below, then
    // "12.5" and "13.0".
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('A') || c == QLatin1Char('K') || c == QChar(0)) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The first field is the one the "A" of "/A" ends.
    if (!fields.isEmpty())
        fields.removeFirst();
    return fields;
}

QString valueText(const QString& field, QChar decimalSeparator)
{
    QString text = field.left(fieldWidth);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text.contains(QLatin1Char('*')) ? QStringLiteral("-1000") : text;
}

}
