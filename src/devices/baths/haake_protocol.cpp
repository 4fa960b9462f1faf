#include "devices/baths/haake_protocol.h"

#include "platform/number_text.h"

#include <cmath>

namespace HaakeProtocol {

QByteArray pollCommand(int step)
{
    return step == 0 ? QByteArray("F1\r") : QByteArray("S\r");
}

std::optional<QByteArray> setpointCommand(const QString& setpointText)
{
    double value = 0;
    if (!parseNumber(setpointText, value))
        return std::nullopt;
    const double hundredths = value * 100;
    // Beyond what the instrument's field can carry the text would be no setpoint at all.
    if (!std::isfinite(hundredths) || std::abs(hundredths) > 99999)
        return std::nullopt;
    QString digits = formatNumber(QStringLiteral("0000"), hundredths);
    if (hundredths >= 0 && digits.size() < 5)
        digits.prepend(QLatin1Char('0'));
    return "S  " + digits.toLatin1() + "\r";
}

QString valueText(const QString& reply)
{
    return reply.left(std::max<qsizetype>(reply.size() - 2, 0));
}

}
