#pragma once

#include "sim/pty_simulator.h"

// An instrument with a temperature (or pressure) and a setpoint, read and set from
// a test while the harness thread answers from them. A subclass answers its own
// protocol and, like every simulator, calls stop() first in its destructor.
class SetpointSimulator : public PtySimulator {
public:
    SetpointSimulator(const QByteArray& terminator, double temperature, double setpoint);

    double temperature();
    double setpoint();
    void setTemperature(double value);
    void setSetpoint(double value);

protected:
    // Takes the number after `prefix` in a request as the new setpoint; false when
    // the request is no such command or carries no number.
    bool takeSetpoint(const QByteArray& request, const QByteArray& prefix);

    double temperature_;
    double setpoint_;
};
