#include "devices/baths/hart7012_protocol.h"

#include "devices/common/reply_values.h"

namespace Hart7012Protocol {

QByteArray pollCommand(int step)
{
    return step == 0 ? QByteArray("t\r") : QByteArray("s\r");
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    return setpointInBuffer("s=", setpointText, "\r", commandBufferSize - 1);
}

Reading parseReply(const QString& reply)
{
    const qsizetype length = reply.size();
    const qsizetype colon = reply.indexOf(QLatin1Char(':')) + 1;   // 1-based, 0 when none
    const qsizetype valueLength = std::max<qsizetype>(length - colon - 2, 0);
    return {withLocaleDecimal(reply.mid(colon, valueLength)), length >= 2 ? reply.mid(length - 2, 1) : QString()};
}

bool answers(const QString& reply, const QByteArray& query)
{
    const qsizetype colon = reply.indexOf(QLatin1Char(':'));
    if (colon >= 0 && reply.left(colon) != QString::fromLatin1(query.left(1)))
        return false;
    return startsWithNumber(parseReply(reply).value);
}

}
