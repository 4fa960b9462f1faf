#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The Martel 3001 calibrator read as a thermometer: commands written with an LF, replies
// ending in CR. Before each reading the input to be read is set up by a fixed chain of
// commands, one per timer tick; "VAL?" then answers the isolated input's value and unit
// and the measured (primary) input's value and unit.
namespace Martel3001Protocol {

inline const QString identifyCommand = QStringLiteral("*IDN?");
inline const QString readCommand = QStringLiteral("VAL?");
inline const QString localCommand = QStringLiteral("SYSTEM:LOCAL");

// The items of the input settings, in list order.
QStringList rtdTypes();            // "PT385_100" ... "OHMS_LOW", then an empty item
QStringList thermocoupleTypes();   // "B" ... "T", "Thermocouple mV"
QStringList isolatedRanges();      // "DC10V", "DC100V", "DCI"
inline const QString millivolts = QStringLiteral("Thermocouple mV");

QString isolatedCommand(const QString& range);   // "ISO_MEAS DC10V"

enum class Input { Rtd, Thermocouple };

// What the command chains are built from.
struct ChainChoices {
    QString rtdType = QStringLiteral("OHMS_LOW");
    QString thermocoupleType = millivolts;
    bool externalColdJunction = false;
    bool longWaits = true;   // the "4 sec" setting: 2 s and 4 s instead of 1 s
};
// One tick of a chain: the commands it sends (10 ms apart) and the wait to the next
// tick. A settling read asks for a value only to let the input settle: its answer is
// dropped. The last tick asks for the reading.
struct ChainTick {
    QStringList commands;
    int nextMs = 100;
    bool reads = false;
    bool settlingRead = false;
};
std::vector<ChainTick> chain(Input input, const ChainChoices& choices);

// The four fields of a "VAL?" reply, each with the locale's decimal separator.
struct Reading {
    QString isolatedValue;
    QString isolatedUnit;
    QString value;
    QString unit;
};
// Each field runs to the next comma and the last is the rest; a field whose comma is
// missing is empty and the rest is taken from its second character on.
Reading parseReading(const QString& reply);
// Whether a reply has the form of a "VAL?" answer: four fields, the first and the third
// numbers (an identification or any other line is no reading).
bool isReading(const QString& reply);

// The grid rows with or without a box in front of one input.
enum class BoxKind { None, Prt, Thermocouple };
struct RowLayout {
    QStringList names;
    std::vector<int> rtdRows;           // measured through the RTD input, in order
    std::vector<int> thermocoupleRows;  // measured through the thermocouple input
    int lastRow = 2;                    // refreshed with every reading, never measured alone
    BoxKind box = BoxKind::None;
};
RowLayout rowLayout(BoxKind box, bool slaveFitted, bool readIsolated);
// The rows whose selection a click never clears: the first and the last, and with a
// PRT box the thermocouple row.
std::vector<int> forcedRows(const RowLayout& layout);

// The row measured next and the input it is read through.
struct Position {
    int row = 0;
    Input input = Input::Rtd;
};
// With a box: the selected RTD rows in order, then the selected thermocouple rows,
// then row 0 again.
Position nextPosition(const RowLayout& layout, const Position& current, const std::function<bool(int)>& selected);
// Without a box, by the two "Enable" settings: both alternate, one stays, none reads the RTD input.
Input nextInputWithoutBox(Input current, bool rtdEnabled, bool thermocoupleEnabled);
// The box channel a row is read on: RTD row r is channel r + 1, thermocouple row r channel r.
int boxChannel(const Position& position);

}
