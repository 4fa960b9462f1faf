#include "devices/baths/fluke_well_protocol.h"

#include "devices/baths/hart7012_protocol.h"
#include "devices/common/codecs/reply_values.h"

#include <algorithm>

namespace FlukeWellProtocol {

namespace {

QString withoutLineEnd(const QString& reply)
{
    return reply.endsWith(QLatin1Char('\n')) ? reply.chopped(1) : reply;
}

}

std::optional<Reading> parse(ValueRule rule, const QString& reply)
{
    const QString text = withoutLineEnd(reply);
    const qsizetype colon = rule == ValueRule::Whole ? -1 : text.indexOf(QLatin1Char(':'));
    if (text.isEmpty())
        return std::nullopt;
    // A reply that names nothing and is no number ("-----", "OFF") is shown as received.
    // The echo of a query ("SOUR:SPO?") or line noise is no such reply: shown as received
    // it would stand in the row while the answer read with it is dropped, and the next
    // answer would be filed a row on.
    if (colon < 0 && !startsWithNumber(text)) {
        if (!isPlainReplyText(text.trimmed()))
            return std::nullopt;
        return Reading{text, {}};
    }
    switch (rule) {
    case ValueRule::Whole:
        return Reading{withLocaleDecimal(text), {}};
    case ValueRule::LetterAndUnit: {
        const Hart7012Protocol::Reading reading = Hart7012Protocol::parseReply(reply);
        return Reading{reading.value, reading.unit};
    }
    case ValueRule::LetterOrWhole: {
        if (colon < 0)
            return Reading{withLocaleDecimal(text), {}};
        QString value = text.mid(colon + 1);
        value.chop(1);
        return Reading{withLocaleDecimal(value), {}};
    }
    }
    return std::nullopt;
}

bool answers(ValueRule rule, const QString& reply, const QByteArray& query, const QByteArray& setPrefix)
{
    if (!parse(rule, reply) || Hart7012Protocol::echoesSetCommand(reply, setPrefix))
        return false;
    const QString text = withoutLineEnd(reply);
    // The query echoed ("t" to "t") is no word the instrument shows in place of a number.
    if (text.trimmed() == QString::fromLatin1(query.trimmed()))
        return false;
    return rule == ValueRule::Whole || Hart7012Protocol::namesQuery(reply, query);
}

bool isAcknowledgement(const QString& reply)
{
    const QString text = withoutLineEnd(reply);
    return !text.contains(QLatin1Char(':')) && !startsWithNumber(text);
}

bool isDashes(const QString& reply)
{
    const QString text = withoutLineEnd(reply).trimmed();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('-'); });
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
