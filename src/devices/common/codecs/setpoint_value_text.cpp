/*
 * Picks the number picture for a setpoint by its size and gives the text a decimal point.
 */
#include "devices/common/codecs/setpoint_value_text.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <cmath>

QString setpointValueText(double value, SetpointDigits digits)
{
    // Cut before formatting, so 1234.9 goes out as 1234 and is not rounded up.
    if (value >= 1000)
        return formatNumber(QStringLiteral("0"), std::trunc(value));
    const bool oneDecimal = digits == SetpointDigits::OneDecimalFromMinus100Down && value <= -100;
    return withPointDecimal(formatNumber(oneDecimal ? QStringLiteral("0.0") : QStringLiteral("0.00"), value));
}
