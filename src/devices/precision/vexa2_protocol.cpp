/*
 * Text rules for two instrument families, kept free of state. The Vexa-2 part sorts a reply line
 * into quantity, value and unit and builds the sensor command; the Vexa-10 part cuts two
 * fixed-width fields from one line.
 */
#include "devices/precision/vexa2_protocol.h"

namespace Vexa2Protocol {

std::optional<QuantityLine> quantityLine(const QString& line, QChar decimalSeparator)
{
    static const std::pair<const char*, Quantity> prefixes[] = {{"R1=", R1}, {"R2=", R2}, {"T1=", T1}, {"T2=", T2}};
    for (const auto& [prefix, quantity] : prefixes) {
        if (!line.startsWith(QLatin1String(prefix)))
            continue;
        QuantityLine parsed{quantity, {}, {}};
        // Starts at the "=", which the loop drops: "T1=+23.45" gives the value "+23.45" and an
        // empty unit.
        for (const QChar c : line.mid(2)) {
            if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == decimalSeparator)
                parsed.value += c;
            else if (c != QLatin1Char('='))
                parsed.unit += c;
        }
        if (parsed.value.isEmpty())
            parsed.value = QStringLiteral("-1000");
        return parsed;
    }
    return std::nullopt;
}

QString sensorCommand(int sensor)
{
    // Sensor 7 gives "SET SEN2 07".
    return QStringLiteral("SET SEN2 %1").arg(sensor, 2, 10, QLatin1Char('0'));
}

}

namespace Vexa10Protocol {

std::pair<QString, QString> channelTexts(const QString& line, QChar decimalSeparator)
{
    const auto cleaned = [decimalSeparator](QString text) {
        text.remove(QLatin1Char(' '));
        text.replace(QLatin1Char('.'), decimalSeparator);
        return text;
    };
    // Counted from the end: 16 characters put the second field at 8 to 14. The clamps keep short
    // lines from giving negative positions.
    const qsizetype secondStart = std::max<qsizetype>(line.size() - 8, 0);
    const QString second = line.mid(secondStart, std::min<qsizetype>(7, std::max<qsizetype>(line.size() - 1, 0)));
    return {cleaned(line.left(7)), cleaned(second)};
}

bool holdsBothChannels(const QString& line)
{
    constexpr qsizetype fieldLength = 7;
    // At 14 characters the second field would start at 6, inside the first; 15 is the shortest
    // length without overlap.
    return line.size() >= 2 * fieldLength + 1;
}

}
