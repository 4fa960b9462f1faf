#pragma once

#include <QByteArray>

// The Fluke 6109A/7109A portable bath and the 9118A furnace: SCPI-style queries of
// the setpoint, the process value and, on the bath's P model, a reference sensor and
// a user input, each as a temperature or as the probe output. Commands end in CR LF.
namespace Fluke6109Protocol {

// Switches the output on; sent at every start.
inline const QByteArray outputOn = "OUTP:STAT 1\r\n";

// probeOutput: the reference sensor (step 2) or the user input (step 3) is read as
// the probe's output instead of a temperature.
QByteArray pollCommand(int step, bool probeOutput);

}
