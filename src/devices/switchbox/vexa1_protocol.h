#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The Vexa-1 thermometer's two-letter commands (each written with a CR), its channel
// list and the sensor set-up command of every channel. Input A is one reference
// probe; input B one probe, or a switchbox of 8 channels with an optional slave bank.
namespace Vexa1Protocol {

inline const QString measureCommand = QStringLiteral("MEASURE");
inline const QString localCommand = QStringLiteral("LOCAL");
// Said once at Start before the reference input is set up.
inline const QStringList startCommands = {QStringLiteral("HR"), QStringLiteral("IN A"), QStringLiteral("UN C")};

// The "Probe Type" items of both inputs.
QStringList probeTypes();

// Channel units: 0 Celsius, 1 Fahrenheit, 2 Kelvin, 3 probe output.
constexpr int celsius = 0;
constexpr int probeOutput = 3;
QString unitsText(int units);   // "C", "F", "K", "Probe"
// The units command sent before a channel is measured: probe output in ohms for a
// resistance probe, in millivolts for a thermocouple.
QString unitsCommand(int units, bool resistanceProbe);
// "IN A" for a channel of input A, "IN B" for every other.
QString inputCommand(const QString& channelName);

// "A0", then "B0" without a box on input B, or "B1" to "B8" (to "B16" with a slave).
QStringList channelNames(bool boxOnB, bool slaveFitted);

// The value text of a reply: what follows its first comma (all of it without one),
// with the locale's decimal separator.
QString valueText(const QString& reply);

// What the set-up commands of the channels are built from.
// Missing: a box is named but no such box window is open.
enum class BoxKind { None, Prt, Thermocouple, Missing };
enum class SlaveKind { None, Pt100, Thermocouple };
struct SetupChoices {
    QString aProbeType = QStringLiteral("PRT");
    QString bProbeType = QStringLiteral("PRT");   // input B without a box
    BoxKind box = BoxKind::None;
    SlaveKind slave = SlaveKind::None;
    bool threeWire = false;
    // The thermocouple type of box channel 1 to 16 (the master tab's, then the slave tab's).
    std::function<QString(int channel)> thermocoupleType;
};
constexpr int setupLength = 50;
// Writes the set-up command and the probe kind (1 resistance, 0 thermocouple) of every
// channel the choices configure; other entries keep what they held. Kinds beyond the
// end of `resistanceProbe` are not written.
void buildSetup(const SetupChoices& choices, std::vector<QString>& setupStrings, std::vector<int>& resistanceProbe);

}
