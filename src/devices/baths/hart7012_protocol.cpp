#include "devices/baths/hart7012_protocol.h"

#include "devices/common/reply_values.h"
#include "platform/records.h"

namespace Hart7012Protocol {

QByteArray pollCommand(int step)
{
    return step == 0 ? QByteArray("t\r") : QByteArray("s\r");
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    const QByteArray command = "s=" + toWindows1252(withPointDecimal(setpointText)) + "\r";
    if (command.size() > commandBufferSize - 1)
        return std::nullopt;
    return command;
}

Reading parseReply(const QString& reply)
{
    const qsizetype length = reply.size();
    const qsizetype colon = reply.indexOf(QLatin1Char(':')) + 1;   // 1-based, 0 when none
    const qsizetype valueLength = std::max<qsizetype>(length - colon - 2, 0);
    return {withLocaleDecimal(reply.mid(colon, valueLength)), length >= 2 ? reply.mid(length - 2, 1) : QString()};
}

}
