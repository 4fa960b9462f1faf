/*
 * Turns choices on a channel's configuration page into the text of a temperature configuration
 * command. The item lists and the code functions are tied only by position: an index into a list
 * selects the code at the same place, so both must be reordered together. The two command builders
 * join these codes with commas.
 */
#include "devices/switchbox/channel_configuration.h"

#include "devices/switchbox/switchbox_protocol.h"

namespace ChannelConfiguration {

namespace {

QString codeOf(int index, std::initializer_list<const char*> codes)
{
    // An index outside the codes, such as -1, gives an empty string, which leaves an empty field
    // between the commas.
    if (index < 0 || index >= int(codes.size()))
        return {};
    return QString::fromLatin1(*(codes.begin() + index));
}

}

QStringList wiresItems()
{
    return {QStringLiteral("3 wire"), QStringLiteral("4 wire")};
}

QStringList root2Items()
{
    return {QStringLiteral("Off"), QStringLiteral("On")};
}

QStringList currentItems()
{
    return {QStringLiteral("Positive"), QStringLiteral("Negative"), QStringLiteral("Average")};
}

QStringList rjModeItems()
{
    return {QStringLiteral("Off"), QStringLiteral("Internal"), QStringLiteral("External")};
}

QStringList rjStandardItems()
{
    return QStringList{QStringLiteral("Off")} + SwitchboxProtocol::prtStandards();
}

QString wiresCode(int wires)
{
    return codeOf(wires, {"3", "4"});
}

QString root2Code(int root2)
{
    return codeOf(root2, {"0", "1"});
}

QString currentCode(int current)
{
    return codeOf(current, {"+I", "-I", "AVE"});
}

QString rjModeCode(int rjMode)
{
    return codeOf(rjMode, {"OFF", "INT", "EXT"});
}

QString rjStandardCode(int rjMode, int rjStandard)
{
    // The standard counts only in external mode; otherwise the field is still sent, as "0", the
    // position of "Off".
    if (rjMode != externalRjMode || rjStandard < 0 || rjStandard >= int(rjStandardItems().size()))
        return QStringLiteral("0");
    return QString::number(rjStandard);
}

QString prtCommand(const PrtSettings& s)
{
    const QString command = QStringLiteral("CONF:TEMP:RTD Pt100,") + QString::number(s.standardCode)
                            + QLatin1Char(',') + wiresCode(s.wires) + QLatin1Char(',') + currentCode(s.current)
                            + QLatin1Char(',') + root2Code(s.root2);
    // With standardCode 1, wires 1, current 2 and root2 0 this is "CONF:TEMP:RTD Pt100,1,4,AVE,0";
    // excess length is cut from the end.
    return command.left(longestCommand);
}

QString thermocoupleCommand(const ThermocoupleSettings& s)
{
    const QString command = QStringLiteral("CONF:TEMP:TC ") + s.type + QLatin1Char(',') + rjModeCode(s.rjMode)
                            + QLatin1Char(',') + rjStandardCode(s.rjMode, s.rjStandard);
    return command.left(longestCommand);
}

}
