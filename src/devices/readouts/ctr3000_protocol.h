#pragma once

#include <QString>
#include <optional>

// The WIKA CTR3000's conversation: "CONF:CHAN n" selects an input, "CONF:CHAN:UNIT u"
// sets its unit, "MEAS:CURR?" asks its measurement. Channels 1 to 4 are the inputs of
// the instrument, 5 to 24 those of its multiplexer (numbered 80 to 99).
namespace Ctr3000Protocol {

constexpr int inputs = 4;
constexpr int multiplexedInputs = 24;
// The window's units codes.
enum Units { Celsius, Fahrenheit, Kelvin, ProbeOutput };

int instrumentChannel(int channel);
QString selectCommand(int channel);
// None for probe output: the instrument reports it whatever the unit.
std::optional<QString> unitCommand(int units);
inline const QString measureCommand = QStringLiteral("MEAS:CURR?");
// "Chan 1" to "Chan 4", then "Chan 1.1" to "Chan 1.20".
QString channelName(int channel);

// The answer to "MEAS:CURR?": a resistance ("R") or voltage ("mV") and a temperature
// (degree sign and "C" or "F", or "K"). Value texts carry the locale separator; a
// field that is no number reads "-1000". An answer starting with "E" reads "-3600"
// in both fields, without units.
struct Reading {
    QString probe;
    QString temperature;
    QString probeUnits;
    QString temperatureUnits;
};
Reading parseReply(const QString& reply);
// Whether a line is an answer to "MEAS:CURR?" at all: an error ("E" first) or a number
// with the unit of a probe output or a temperature. An echo, line noise or an
// acknowledgement is none.
bool isMeasurement(const QString& reply);

// The units a cell's text shows, as the units dialog opens on it: "C" Celsius, "F"
// Fahrenheit, "K" Kelvin, "V" or "R" probe output, a later one overriding; none: none.
std::optional<int> unitsShown(const QString& unitsText);

}
