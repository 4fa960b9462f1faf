/*
 * Turns requests into their one-byte commands, finds where a reply starts and how long it is, and
 * decodes its bytes to display text. Nothing here keeps state: the caller passes the request it is
 * waiting on.
 */
#include "devices/readouts/jofra_dti_protocol.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "platform/number_text.h"
#include "platform/records.h"

#include <cmath>

namespace JofraDtiProtocol {

namespace {

QString valueText(const QByteArray& reply, qsizetype at)
{
    const std::optional<float> value = ModbusRtu::floatAt(reply, at);
    if (!value || !std::isfinite(*value))
        return QStringLiteral("-1000");
    return formatNumber(QStringLiteral("0.00"), *value);
}

} // namespace

QByteArray request(Request request)
{
    switch (request) {
    case ChannelsA:
        return "a";
    case ChannelsB:
        return "b";
    case Identification:
        break;
    }
    return "h";
}

int replyLength(Request request)
{
    return request == Identification ? 33 : 9;
}

int framedLength(Request asked, const QByteArray& sofar)
{
    // The identification's first byte is the instrument's own: it is taken as it comes.
    if (asked == Identification || sofar.isEmpty())
        return replyLength(asked);
    const char start = request(asked).at(0);
    // With "a" asked, a noise byte first or "aa" gives -1, dropping one byte; the remaining "a"
    // then gives 9.
    if (sofar.at(0) != start || (sofar.size() >= 2 && sofar.at(1) == start))
        return -1;
    return replyLength(asked);
}

QString identification(const QByteArray& reply)
{
    return fromWindows1252(reply.mid(1));
}

std::pair<QString, QString> channelTexts(const QByteArray& reply)
{
    // Byte 0 is the request letter, so channel A fills bytes 1 to 4 and B bytes 5 to 8.
    return {valueText(reply, 1), valueText(reply, 5)};
}

}
