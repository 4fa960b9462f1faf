#pragma once

#include <functional>

class Form;

// Whether a setpoint typed for `window` becomes the datalogger's CurrentSetpoint: the
// datalogger answers true for the window of its current setpoint channel only, and true
// for every window while there is no datalogger. Unset, every setpoint counts.
extern std::function<bool(Form* window)> dataloggerTakesSetpointFrom;

// Makes the datalogger hear of every setpoint typed into the shared setpoint dialog, and
// take it as CurrentSetpoint where dataloggerTakesSetpointFrom allows. Run at program
// start with the other window classes; safe to run again.
void registerDataloggerSetpointListener();
