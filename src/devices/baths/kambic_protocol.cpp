/*
 * Finds fixed markers in a bath reply and cuts the value texts between them; the setpoint goes the
 * other way, from typed text to command bytes.
 */
#include "devices/baths/kambic_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

namespace KambicProtocol {

namespace {

// 1-based place of the first occurrence, 0 when absent.
int placeOf(const QString& reply, const QString& marker)
{
    return int(reply.indexOf(marker)) + 1;
}

// `length` characters from the 1-based place `from`; nothing for a length of 0 or less.
QString cut(const QString& reply, int from, int length)
{
    if (length <= 0 || from < 1)
        return {};
    return withLocaleDecimal(reply.mid(from - 1, length)).remove(QLatin1Char(' '));
}

}

Temperatures temperatures(const QString& reply, ReplyFormat format)
{
    // "T=37.02 Tset=37.00 PWR" gives a = 9 and b = 20: six characters from place 3, then six from
    // place 14, each losing its trailing blank.
    if (format == ReplyFormat::New) {
        const int a = placeOf(reply, QStringLiteral("Tset="));
        const int b = placeOf(reply, QStringLiteral("PWR"));
        return {cut(reply, 3, a - 3), cut(reply, a + 5, b - a - 5)};
    }
    // "Tm=37.001 Ts=37.0" and CR give a = 11 and b = 18, so the cuts are seven and four characters
    // long.
    const int a = placeOf(reply, QStringLiteral("Ts="));
    const int b = placeOf(reply, QStringLiteral("\r"));
    return {cut(reply, 4, a - 4), cut(reply, a + 3, b - a - 3)};
}

std::optional<QByteArray> setpointCommand(const QString& text)
{
    double value = 0;
    if (!parseNumber(text, value))
        return std::nullopt;
    return "SETTEMP=" + withPointDecimal(formatNumber(QStringLiteral("0.00"), value)).toLatin1() + '\n';
}

}
