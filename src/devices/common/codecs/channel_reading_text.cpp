/*
 * Cuts the value out of a channel's reply, checks it for display, and steps through the logged
 * channels in list order.
 */
#include "devices/common/codecs/channel_reading_text.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

namespace ChannelReadingText {

namespace {
constexpr int longestValue = 11;
}

QString unitsText(int units)
{
    // Indexed by unit code, so probeOutput must stay the last index.
    static const char* const texts[] = {"C", "F", "K", "Probe"};
    return units >= 0 && units <= probeOutput ? QString::fromLatin1(texts[units]) : QString();
}

QString valueField(const QString& reply)
{
    // Splits at the first comma alone; a later one stays in the value.
    const qsizetype comma = reply.indexOf(QLatin1Char(','));
    return comma < 0 ? reply : reply.mid(comma + 1);
}

QString storedValue(const QString& valueField)
{
    const QString text = withLocaleDecimal(valueField);
    double value = 0;
    if (text.size() > longestValue || !parseNumber(text, value))
        return QStringLiteral("-1000");
    return text;
}

int channelNamedIn(const QStringList& names, const QString& reply, int current)
{
    for (int i = 0; i < names.size(); ++i)
        if (reply.contains(names[i]))
            return i;
    return current;
}

int nextLogged(int current, int count, const std::function<bool(int)>& logged)
{
    for (int i = current + 1; i < count; ++i)
        if (logged(i))
            return i;
    // The wrapped search starts at 0 and may come back to current itself. With channels 1 and 3
    // logged, 3 leads to 1.
    return firstLogged(count, logged);
}

int firstLogged(int count, const std::function<bool(int)>& logged)
{
    for (int i = 0; i < count; ++i)
        if (logged(i))
            return i;
    return 0;
}

}
