/*
 * Turns the chosen option indices into a configuration command for each input that is fitted.
 * channels() takes side A and then side B, and each side gives its input 0 and, with a card, four
 * more inputs. One function builds the PRT or the thermocouple command of an input from the
 * settings its group shares.
 */
#include "devices/switchbox/expansion_settings.h"

#include "devices/switchbox/channel_configuration.h"

namespace ExpansionSettings {

namespace {

// These inputs send their RJ standard whatever the junction mode.
QString thermocoupleCommand(const QString& type, int rjMode, int rjStandard)
{
    return QStringLiteral("CONF:TEMP:TC ") + type + QLatin1Char(',') + ChannelConfiguration::rjModeCode(rjMode)
           + QLatin1Char(',') + QString::number(rjStandard);
}

constexpr int externalJunction = 2;

// With standardOnlyExternal, RJ standard 3 goes out as 3 in junction mode 2 and as 0 in other
// modes. A PRT's code is its list item plus one, so item 0 becomes 1, and 0 stands for an input
// without a standard.
Channel channel(const QString& name, const InputGroup& group, int input, bool standardOnlyExternal = false)
{
    QString command;
    if (group.thermocouple)
        command = thermocoupleCommand(group.types.value(input), group.rjMode,
                                      standardOnlyExternal && group.rjMode != externalJunction ? 0 : group.rjStandard);
    else
        command = ChannelConfiguration::prtCommand(
            {.standardCode = int(group.standards.size()) > input ? group.standards[std::size_t(input)] + 1 : 0,
             .wires = group.wires,
             .root2 = group.root2,
             .current = group.current});
    return {name, group.thermocouple, command.left(ChannelConfiguration::longestCommand)};
}

void addSide(std::vector<Channel>& list, QChar letter, const Side& side, bool cardStandardOnlyExternal)
{
    list.push_back(channel(QString(letter) + QLatin1Char('0'), side.input0, 0));
    if (!side.cardFitted)
        return;
    for (int input = 0; input < cardInputs; ++input)
        list.push_back(channel(QString(letter) + QString::number(input + 1), side.card, input, cardStandardOnlyExternal));
}

}

std::vector<Channel> channels(const Settings& settings)
{
    std::vector<Channel> list;
    addSide(list, QLatin1Char('A'), settings.a, settings.aCardStandardOnlyExternal);
    addSide(list, QLatin1Char('B'), settings.b, false);
    return list;
}

}
