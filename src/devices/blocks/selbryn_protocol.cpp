/*
 * Turns queries and setpoints into command lines, and reply lines into value texts plus the choice
 * of the next query. That choice is only returned; the caller keeps it, which makes GT and PG
 * alternate.
 */
#include "devices/blocks/selbryn_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

namespace SelbrynProtocol {

QByteArray frame(const QByteArray& command)
{
    return '\x02' + command.toUpper() + "\r\n";
}

std::optional<QByteArray> setpointCommand(const QString& edit1Text)
{
    double value = 0;
    if (!parseNumber(edit1Text, value))
        return std::nullopt;
    const auto text = fixedPointSetpoint(QStringLiteral("00.00000"), value);
    if (!text)
        return std::nullopt;
    // A negative value brings its own sign. "ST0" and the sign leave 13 characters: 9999999.99999
    // just fits, while 10000000 makes 18 in all and is refused.
    const QByteArray command = "ST0" + QByteArray(value >= 0 ? "+" : "") + *text;
    if (command.size() > commandLimit)
        return std::nullopt;
    return command;
}

QString logText(const QByteArray& bytes)
{
    QString text;
    for (char byte : bytes) {
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || byte == '+' || byte == '-' || byte == '.';
        text += plain ? QString(QLatin1Char(byte)) : QStringLiteral("<%1>").arg(quint8(byte));
    }
    return text;
}

Reply parseReply(const QByteArray& line)
{
    QByteArray text = line;
    const qsizetype end = text.indexOf('\r');
    if (end >= 0)
        text.truncate(end);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    Reply reply;
    if (text.contains("GT")) {
        // The offset counts from the start of the line, not from where "GT" was found; a line too
        // short gives an empty value, not none.
        reply.gtValue = withLocaleDecimal(QString::fromLatin1(text.mid(5, 9)));
        reply.nextIsGt = false;
    }
    if (text.contains("PG")) {
        reply.pgValue = withLocaleDecimal(QString::fromLatin1(text.mid(3, 9)));
        reply.nextIsGt = true;
    }
    return reply;
}

}
