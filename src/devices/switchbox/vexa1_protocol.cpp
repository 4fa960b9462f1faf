/*
 * Builds the thermometer's command texts from channel names, units and sensor choices, and cuts
 * the value out of its replies. Nothing is sent from here and no state is kept between calls: the
 * caller owns the two tables that buildSetup fills. Those tables share their index with the
 * channelNames list, so entry 0 belongs to A0 and entry k to Bk, or entry 1 to B0 without a box.
 * The kind stored there is what unitsCommand needs as its resistance flag, so fill the tables
 * before asking for a probe output command.
 */
#include "devices/switchbox/vexa1_protocol.h"

#include "devices/common/codecs/reply_values.h"

namespace Vexa1Protocol {

namespace {

constexpr int boxChannels = 8;

// Each table is checked against its own size, so a short kinds table does not stop the command
// from being stored.
void setEntry(std::vector<QString>& strings, std::vector<int>& kinds, int index, const QString& text, int kind)
{
    if (index < 0)
        return;
    if (std::size_t(index) < strings.size())
        strings[std::size_t(index)] = text.left(setupLength);
    if (std::size_t(index) < kinds.size())
        kinds[std::size_t(index)] = kind;
}

}

QStringList probeTypes()
{
    return {QStringLiteral("PRT"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
            QStringLiteral("E"),   QStringLiteral("J"), QStringLiteral("K"), QStringLiteral("N"),
            QStringLiteral("R"),   QStringLiteral("S"), QStringLiteral("T")};
}

QString unitsText(int units)
{
    static const char* const texts[] = {"C", "F", "K", "Probe"};
    // The range test comes first, so -1 or 4 gives a null string and never indexes the table.
    return units >= 0 && units <= probeOutput ? QString::fromLatin1(texts[units]) : QString();
}

QString unitsCommand(int units, bool resistanceProbe)
{
    if (units == probeOutput)
        return resistanceProbe ? QStringLiteral("UN OH") : QStringLiteral("UN mV");
    if (units == 1)
        return QStringLiteral("UN F");
    if (units == 2)
        return QStringLiteral("UN K");
    // Celsius also catches every value outside 0 to 3.
    return QStringLiteral("UN C");
}

QString inputCommand(const QString& channelName)
{
    return channelName.contains(QLatin1Char('A')) ? QStringLiteral("IN A") : QStringLiteral("IN B");
}

QStringList channelNames(bool boxOnB, bool slaveFitted)
{
    QStringList names{QStringLiteral("A0")};
    if (!boxOnB)
        return names << QStringLiteral("B0");
    for (int k = 1; k <= (slaveFitted ? 2 * boxChannels : boxChannels); ++k)
        names << QStringLiteral("B") + QString::number(k);
    return names;
}

QString valueText(const QString& reply)
{
    const qsizetype comma = reply.indexOf(QLatin1Char(','));
    // "A,23.4" has its comma at 1, so the text from 2 on, "23.4", is converted.
    return withLocaleDecimal(comma < 0 ? reply : reply.mid(comma + 1));
}

void buildSetup(const SetupChoices& choices, std::vector<QString>& setupStrings, std::vector<int>& resistanceProbe)
{
    const auto probe = [](const QString& type) { return type == QLatin1String("PRT") ? 1 : 0; };
    const auto tcType = [&](int channel) {
        // Calling an empty std::function would throw; without one the type stays empty.
        return choices.thermocoupleType ? choices.thermocoupleType(channel) : QString();
    };
    // The CR makes two commands of it: the probe, then its wiring.
    const QString prt = QStringLiteral("SE PRT\r") + (choices.threeWire ? QStringLiteral("W3") : QStringLiteral("W4"));
    setEntry(setupStrings, resistanceProbe, 0, QStringLiteral("SE ") + choices.aProbeType, probe(choices.aProbeType));
    if (choices.box == BoxKind::None) {
        setEntry(setupStrings, resistanceProbe, 1, QStringLiteral("SE ") + choices.bProbeType,
                 probe(choices.bProbeType));
        return;
    }
    // A box that is not there configures nothing: its entries stay as they were.
    if (choices.box == BoxKind::Missing)
        return;
    for (int k = 1; k <= boxChannels; ++k) {
        if (choices.box == BoxKind::Prt)
            setEntry(setupStrings, resistanceProbe, k, prt, 1);
        else
            setEntry(setupStrings, resistanceProbe, k, QStringLiteral("SE ") + tcType(k), 0);
    }
    // With no slave neither branch applies, so entries 9 to 16 keep what an earlier call wrote.
    for (int k = boxChannels + 1; k <= 2 * boxChannels; ++k) {
        if (choices.slave == SlaveKind::Pt100)
            setEntry(setupStrings, resistanceProbe, k, prt, 1);
        else if (choices.slave == SlaveKind::Thermocouple)
            setEntry(setupStrings, resistanceProbe, k, QStringLiteral("SE ") + tcType(k), 0);
    }
}

}
