#include "devices/baths/hart7012_protocol.h"

#include "devices/common/codecs/reply_values.h"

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

bool namesQuery(const QString& reply, const QByteArray& query)
{
    const qsizetype colon = reply.indexOf(QLatin1Char(':'));
    return colon < 0 || (!query.isEmpty() && reply.left(colon).startsWith(QLatin1Char(query.at(0))));
}

bool echoesSetCommand(const QString& reply, const QByteArray& setPrefix)
{
    QString prefix = QString::fromLatin1(setPrefix);
    prefix.remove(QLatin1Char(' '));
    return !prefix.isEmpty() && reply.startsWith(prefix) && startsWithNumber(reply.mid(prefix.size()));
}

bool answers(const QString& reply, const QByteArray& query)
{
    // The bath names the query in every answer: a line that names none (noise, an echo,
    // the tail of a reply split on the line) answers nothing.
    return reply.contains(QLatin1Char(':')) && namesQuery(reply, query) && !echoesSetCommand(reply, "s=");
}

}
