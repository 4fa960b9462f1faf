#include "devices/baths/fluke_well_protocol.h"

#include "devices/baths/hart7012_protocol.h"
#include "devices/common/reply_values.h"

namespace FlukeWellProtocol {

namespace {

QString withoutLineEnd(const QString& reply)
{
    return reply.endsWith(QLatin1Char('\n')) ? reply.chopped(1) : reply;
}

}

Reading parse(ValueRule rule, const QString& reply)
{
    switch (rule) {
    case ValueRule::Whole:
        return {withLocaleDecimal(withoutLineEnd(reply)), {}};
    case ValueRule::LetterAndUnit: {
        const Hart7012Protocol::Reading reading = Hart7012Protocol::parseReply(reply);
        return {reading.value, reading.unit};
    }
    case ValueRule::LetterOrWhole: {
        const QString text = withoutLineEnd(reply);
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return {withLocaleDecimal(text), {}};
        QString value = text.mid(colon + 1);
        value.chop(1);
        return {withLocaleDecimal(value), {}};
    }
    }
    return {};
}

bool answers(ValueRule rule, const QString& reply, const QByteArray& query, const QByteArray& setPrefix)
{
    if (Hart7012Protocol::echoesSetCommand(reply, setPrefix))
        return false;
    return rule == ValueRule::Whole || Hart7012Protocol::namesQuery(reply, query);
}

std::optional<QByteArray> setpointCommand(const QByteArray& prefix, const QString& setpointText, const QByteArray& end)
{
    return setpointInBuffer(prefix, setpointText, end, commandBufferSize - 1);
}

bool userChannelPolled(int step, bool pModel, bool referenceSensor, bool userInput)
{
    if (step < 2)
        return true;
    return pModel && (step == 2 ? referenceSensor : userInput);
}

}
