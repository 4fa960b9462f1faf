#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The two-input digital thermometers that speak the Tempmaster's text commands (the
// Tempmaster and the Labcal Plus). A command goes out followed by LF and then CR, in
// that order; a reply begins with a status character ("0" is OK) and ends in CR.
namespace TempmasterProtocol {

enum class Input { A, B };

// What a step of the poll cycle does for its input.
enum class StepRole { SelectInput, SensorType, Units, Measure };
struct Step {
    StepRole role;
    Input input;
};

// Units codes as the units dialog gives them.
constexpr int celsius = 0;
constexpr int probeOutput = 3;

// One thermometer of the family.
struct Model {
    QString title;             // the heading panel
    std::vector<Step> steps;   // the poll cycle, one command per step
    int stepIntervalMs;        // from a reply to the next command's wait
    // A sensor type per input: a command step each, a page with the two type boxes,
    // a log line per reply naming its status, probe output in mV for a thermocouple.
    bool sensorTypes;
};
const Model& tempmaster();
const Model& labcalPlus();

// text + LF + CR.
QByteArray command(const QString& text);
QString selectInputText(Input input);   // "INPUT A"
inline const QString measureText = QStringLiteral("MEASURE");
inline const QString localText = QStringLiteral("LOCAL");
// "UNITS C", "UNITS F", "UNITS K"; probe output "UNITS OHMS", or "UNITS mV" for a thermocouple.
QString unitsText(int units, bool thermocouple);
// What a reading's units cell shows: "CEL", "FAH", "KEL", "Probe".
QString unitsCellText(int units);

// The sensor-type box items ("PRT", "Type R Thermocouple" ...) and their commands ("SE PRT", "SE R" ...).
QStringList sensorTypeItems();
QString sensorTypeText(int item);
constexpr int prtItem = 0;

bool statusOk(const QString& reply);
// The log line naming a reply's status ("Data OK", "Broken Probe" ...); empty for an unknown one.
QString statusLine(const QString& reply);
// The value text of a good reply: from its second character on, with the locale's decimal separator.
QString valueText(const QString& reply);

}
