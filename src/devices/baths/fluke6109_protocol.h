#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Fluke 6109A/7109A portable bath and the 9118A furnace: SCPI-style queries of
// the setpoint, the process value and, on the bath's P model, a reference sensor and
// a user input, each as a temperature or as the probe output. Commands end in CR LF;
// replies end in LF (CR, NUL and blanks are not kept).
namespace Fluke6109Protocol {

constexpr int stepCount = 4;
// Commands are built in a buffer of this many bytes with a closing zero.
constexpr int commandBufferSize = 21;
// Switches the output on; sent at every start.
inline const QByteArray outputOn = "OUTP:STAT 1\r\n";

// probeOutput: the reference sensor (step 2) or the user input (step 3) is read as
// the probe's output instead of a temperature.
QByteArray pollCommand(int step, bool probeOutput);
// Whether a step is polled: the first two always; the reference sensor and the user
// input only on the P model, each when its box is ticked.
bool stepPolled(int step, bool pModel, bool referenceSensor, bool userInput);
// "SOUR:SPO " + text with "." as decimal point + CR LF; none when it does not fit.
std::optional<QByteArray> setpointCommand(const QString& setpointText);
// The value of a reply that still ends in its LF, "." turned into the locale separator.
QString valueText(const QString& reply);

}
