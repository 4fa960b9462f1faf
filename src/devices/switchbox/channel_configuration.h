#pragma once

#include <QString>
#include <QStringList>

// The sensor configuration commands of the Vexa-7 and the thermometers built like it:
// "CONF:TEMP:RTD Pt100,<standard>,<wires>,<current>,<root 2>" for a PRT and
// "CONF:TEMP:TC <type>,<RJ mode>,<RJ standard>" for a thermocouple. The settings are
// the item indices of the option lists below, so a window passes what its drop-down
// lists show and gets the command the instrument expects.
namespace ChannelConfiguration {

// Commands are cut to this many characters.
constexpr int longestCommand = 50;

// Option lists in item order, with the item a new window shows.
QStringList wiresItems();         // "3 wire", "4 wire"
QStringList root2Items();         // "Off", "On"
QStringList currentItems();       // "Positive", "Negative", "Average"
QStringList rjModeItems();        // "Off", "Internal", "External"
QStringList rjStandardItems();    // "Off", then the 23 PRT standards
constexpr int initialWires = 1;        // "4 wire"
constexpr int initialRoot2 = 0;        // "Off"
constexpr int initialCurrent = 0;      // "Positive"
constexpr int initialRjMode = 2;       // "External"
constexpr int initialRjStandard = 3;   // "EN60751"
constexpr int externalRjMode = 2;

struct PrtSettings {
    int standardCode = 3;   // PRT standard item index + 1: 1 "IEC751" to 23 "User Defined 20"
    int wires = initialWires;
    int root2 = initialRoot2;
    int current = initialCurrent;
};
struct ThermocoupleSettings {
    QString type = QStringLiteral("K");   // "B" ... "T", as the selector shows it
    int rjMode = initialRjMode;
    int rjStandard = initialRjStandard;
};

// The codes the fields carry; an index outside its list gives an empty code.
QString wiresCode(int wires);        // "3", "4"
QString root2Code(int root2);        // "0", "1"
QString currentCode(int current);    // "+I", "-I", "AVE"
QString rjModeCode(int rjMode);      // "OFF", "INT", "EXT"
// The RJ standard's item index with an external junction, else "0".
QString rjStandardCode(int rjMode, int rjStandard);

QString prtCommand(const PrtSettings& settings);
QString thermocoupleCommand(const ThermocoupleSettings& settings);

}
