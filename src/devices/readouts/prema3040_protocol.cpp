/*
 * Turns the chosen front and rear sensor types into a list of scanner channels, each channel into
 * its set-up commands, and a reply into a value. The functions keep no state between calls. The
 * last letter of a channel string, T or R, carries the sensor kind from the list builder to the
 * command builder.
 */
#include "devices/readouts/prema3040_protocol.h"

#include "platform/number_text.h"

namespace Prema3040Protocol {

namespace {

constexpr int firstThermocouple = 5;
constexpr int rearThermocouples = 32;
constexpr int rearResistances = 16;
// Indexed like sensorTypes(), so both lists must keep the same order and length: index 6 is "XK"
// here and the Type K entry there.
const char* const codes[] = {"X1", "X2", "X3", "X4", "X5", "XJ", "XK", "XT",
                             "XE", "XR", "XS", "XB", "XL", "XU", "XN"};

}

const QStringList& sensorTypes()
{
    static const QStringList types{
        "Pt10", "Pt25", "Pt100", "Pt500", "Pt1000", "Type J Thermocouple", "Type K Thermocouple",
        "Type T Thermocouple", "Type E Thermocouple", "Type R Thermocouple", "Type S Thermocouple",
        "Type B Thermocouple", "Type L Thermocouple", "Type U Thermocouple", "Type N Thermocouple"};
    return types;
}

QString sensorCode(int type)
{
    return type >= 0 && type < int(std::size(codes)) ? QString::fromLatin1(codes[type]) : QString();
}

bool isThermocouple(int type)
{
    return type >= firstThermocouple;
}

std::vector<Channel> BuildPremaChannelList(int frontType, int rearType)
{
    const QString front = isThermocouple(frontType) ? QStringLiteral("T") : QStringLiteral("R");
    const QString rear = isThermocouple(rearType) ? QStringLiteral("T") : QStringLiteral("R");
    std::vector<Channel> list{{QStringLiteral("MA") + front, sensorCode(frontType), 0, true},
                              {QStringLiteral("MB") + front, sensorCode(frontType)}};
    const int rearCount = isThermocouple(rearType) ? rearThermocouples : rearResistances;
    // The number is padded to two digits: 5 with a thermocouple type gives "M05T".
    for (int n = 1; n <= rearCount; ++n)
        list.push_back({QStringLiteral("M%1").arg(n, 2, 10, QLatin1Char('0')) + rear, sensorCode(rearType)});
    return list;
}

// Rear channel M05T with type K, in Kelvin (2) and with the cold junction on B, gives M05T, XK,
// CJA1, VD, U0, TK.
QStringList configuration(const Channel& channel, bool coldJunctionOnB)
{
    static const char* const temperatureUnits[] = {"TC", "TF", "TK"};
    QStringList commands{channel.name, channel.sensor};
    if (channel.name.contains(QLatin1Char('T'))) {
        if (coldJunctionOnB)
            commands << QStringLiteral("CJA1");
        commands << QStringLiteral("VD");
    } else {
        commands << QStringLiteral("O4");
    }
    if (channel.units == 3) {
        commands << QStringLiteral("U1");
    } else {
        commands << QStringLiteral("U0");
        if (channel.units >= 0 && channel.units < 3)
            commands << QString::fromLatin1(temperatureUnits[channel.units]);
    }
    return commands;
}

QString readingValue(const QString& reply)
{
    // Without an "M" indexOf gives -1 and left(-1) the whole text, so the test on m below is what
    // refuses a bare number.
    const qsizetype m = reply.indexOf(QLatin1Char('M'));
    const QString value = reply.left(m);
    double number = 0;
    if (m <= 0 || value.contains(QLatin1String("ERROR")) || !parseNumber(value, number))
        return QStringLiteral("-1000");
    return value;
}

bool isReading(const QString& reply)
{
    const qsizetype m = reply.indexOf(QLatin1Char('M'));
    double number = 0;
    return m > 0 && parseNumber(reply.left(m).trimmed(), number);
}

}
