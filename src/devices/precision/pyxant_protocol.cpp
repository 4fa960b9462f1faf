/*
 * Translates between channel settings and the bridge's text commands, and between its reply lines
 * and values. The functions keep no state, so the caller carries the results along: the start
 * reply yields the expansions, these yield the channel list, and each channel's setup becomes an
 * ordered list of commands. The same output choice text picks the commands for a channel and,
 * through its code, the conversion of the reading.
 */
#include "devices/precision/pyxant_protocol.h"

#include "devices/common/codecs/reply_values.h"
#include "platform/number_text.h"
#include "services/conversions.h"

#include <algorithm>
#include <cmath>

namespace PyxantProtocol {

namespace {

// Shares its index with currentNames, so an entry added or moved here must change there too.
const double currentsMilliamps[currentChoices] = {0.01, 0.1, 0.5, 1.0, 2.0, 5.0, 10.0};
const char* const currentNames[currentChoices] = {"0.01", "0.1", "0.5", "1", "2", "5", "10"};
// Divided by milliamps these give ohms, so the figures act as millivolts: 125 at 1 mA spans 125
// ohm.
const double rangeVolts[rangeChoices] = {125, 500, 2500};

// IEC 60751 platinum resistance thermometer.
constexpr double prtA = 3.9083e-3;
constexpr double prtB = -5.775e-7;
constexpr double prtC = -4.183e-12;
constexpr double prtR0 = 100.0;

// A zero thermocouple letter marks a choice that is no thermocouple; the lookups below skip it.
struct Choice {
    const char* text;
    int code;
    char thermocouple;
};
// The order is the one outputChoices() hands out. Codes are not positions: 6 is absent.
const Choice choices[] = {
    {"None", 0, 0},         {"Ohms", 0, 0},          {"Volts", 0, 0},         {"PRT IEC60751(4-Wire)", 1, 0},
    {"TC TYPE B", 2, 'B'},  {"TC TYPE E", 3, 'E'},   {"TC TYPE J", 4, 'J'},   {"TC TYPE K", 5, 'K'},
    {"TC TYPE N", 7, 'N'},  {"TC TYPE R", 8, 'R'},   {"TC TYPE S", 9, 'S'},   {"TC TYPE T", 10, 'T'},
};

}

CurrentTexts currentTexts(int currentIndex, int rangeIndex)
{
    currentIndex = std::clamp(currentIndex, 0, currentChoices - 1);
    rangeIndex = std::clamp(rangeIndex, 0, rangeChoices - 1);
    // The default rounding mode takes halves to even: 62.5 gives 62, 12.5 gives 12.
    const auto span = qint64(std::nearbyint(rangeVolts[rangeIndex] / currentsMilliamps[currentIndex]));
    const QString spanText = QString::number(span);
    return {QStringLiteral("0-") + spanText + QStringLiteral("ohm"), QString::fromLatin1(currentNames[currentIndex]),
            spanText};
}

// The last index selects channel 3 itself; the others count up from 201, so index 4 gives "205". A
// negative index gives 201.
QString referenceCode(int referenceIndex)
{
    if (referenceIndex == referenceChoices - 1)
        return QStringLiteral("3");
    return QString::number(201 + std::clamp(referenceIndex, 0, referenceChoices - 2));
}

std::optional<Expansions> startReply(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char(','));
    const QString name = fields.first().trimmed();
    double number = 0;
    // A numeric first field means a reading, not a start reply. A name with no further fields is
    // still accepted, with neither expansion found.
    if (name.isEmpty() || parseNumber(withLocaleDecimal(name), number))
        return std::nullopt;
    Expansions found;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString field = fields.at(i).trimmed();
        found.a = found.a || field == QLatin1String("10");
        found.b = found.b || field == QLatin1String("20");
    }
    return found;
}

// Names and numbers stay parallel. Without expansions the order is 2, 3, 1; with A it is 2, 3, 10
// to 19, and B adds 20 to 29.
ChannelList channelList(const Expansions& expansions)
{
    ChannelList list;
    QList<int> numbers{2, 3};
    if (!expansions.a && !expansions.b)
        numbers << 1;
    if (expansions.a || expansions.b)
        for (int n = 10; n <= 19; ++n)
            numbers << n;
    if (expansions.b)
        for (int n = 20; n <= 29; ++n)
            numbers << n;
    for (int n : numbers) {
        list.names << QStringLiteral("CHAN ") + QString::number(n);
        list.numbers << QString::number(n);
    }
    return list;
}

// The output choice is tested before the tab's function, so a thermocouple choice measures volts
// even on a tab set to Ohms.
QStringList stepCommands(const QString& channelName, const QString& outputChoice, const ChannelSetup& setup)
{
    const QString sense = QStringLiteral("SENSE:") + channelName;
    const bool none = outputChoice.isEmpty();
    if (outputChoice.contains(QLatin1String("TYPE")) || outputChoice.contains(QLatin1String("Volt"))
        || (none && setup.function == Function::Volts))
        return {QStringLiteral("SENSE:FUNC VOLT"), QStringLiteral("SENSE:VOLT:RANG 0.1"), sense};
    if (outputChoice.contains(QLatin1String("60751")) || outputChoice.contains(QLatin1String("Ohm")))
        return {QStringLiteral("SENSE:FUNC FRES"), QStringLiteral("CURR 1"), QStringLiteral("SENS:FRES:RANG 400,1"),
                sense, QStringLiteral("SENSE:FRES:REF 205")};
    const bool ratio = setup.function == Function::Ratio;
    QStringList commands{ratio ? QStringLiteral("SENSE:FUNC RAT") : QStringLiteral("SENSE:FUNC FRES")};
    // Without source settings only the function and the channel selection are sent. With them,
    // Ohms at current "1", span "125" sends "CURR 1", then "SENS:FRES:RANG 125,1".
    if (setup.sendsSourceSettings)
        commands << QStringLiteral("CURR ") + setup.current
                 << QStringLiteral("SENS:FRES:RANG ") + setup.span + QLatin1Char(',') + setup.current;
    commands << sense;
    if (setup.sendsSourceSettings)
        commands << (ratio ? QStringLiteral("SENSE:RAT:REF ") : QStringLiteral("SENSE:FRES:REF ")) + setup.reference;
    return commands;
}

QString valueField(const QString& line)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return comma < 0 ? line : line.left(comma);
}

QString functionUnit(Function function)
{
    switch (function) {
    case Function::Volts:
        return QStringLiteral("Volt");
    case Function::Ohms:
        return QStringLiteral("Ohm");
    case Function::Ratio:
        return QStringLiteral("Ratio");
    }
    return {};
}

QStringList outputChoices()
{
    QStringList texts;
    for (const Choice& c : choices)
        texts << QString::fromLatin1(c.text);
    return texts;
}

int conversionCode(const QString& choice)
{
    if (choice.contains(QLatin1String("PRT IEC60751")))
        return 1;
    // The PRT entry has no letter, so this loop could not find it; hence the test above.
    for (const Choice& c : choices)
        if (c.thermocouple && choice.contains(QLatin1String("TYPE ") + QLatin1Char(c.thermocouple)))
            return c.code;
    return 0;
}

bool converts(const QString& choice)
{
    return !choice.isEmpty() && choice != QLatin1String("Volts") && choice != QLatin1String("Ohms");
}

double convertReading(int code, double reading)
{
    if (code == 1)
        return CallendarVanDusenInverse(prtA, prtB, prtC, prtR0, reading);
    // The thermocouple conversion gets the reading times 1000: 0.004 goes in as 4. Codes without a
    // thermocouple, such as 0, return the reading unchanged.
    for (const Choice& c : choices)
        if (c.thermocouple && c.code == code)
            return ThermocoupleToTemperature(c.thermocouple, reading * 1000.0);
    return reading;
}

} // namespace PyxantProtocol
