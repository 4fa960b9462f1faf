/*
 * Maps a poll step to its query, and a typed setpoint to a write command.
 */
#include "devices/baths/lauda_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"

#include <cmath>

namespace LaudaProtocol {

QByteArray pollCommand(int step)
{
    return step == 0 ? QByteArray("IN_SP_00\r") : QByteArray("IN_PV_00\r");
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    double value = 0;
    // Infinity and NaN are refused too, so the command carries a finite number: 25 becomes
    // "OUT_SP_00_25.0".
    if (!parseNumber(setpointText, value) || !std::isfinite(value))
        return std::nullopt;
    return "OUT_SP_00_" + withPointDecimal(formatNumber(QStringLiteral("0.0"), value)).toLatin1() + "\r";
}

}
