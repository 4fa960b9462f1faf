#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A Mensor CPC3000 pressure controller on a pseudo-terminal (its answers: MensorInstrument).
class MensorSimulator : public SetpointModelSimulator<MensorInstrument> {
public:
    explicit MensorSimulator(double pressure = 100.0, double setpoint = 0.0) : SetpointModelSimulator(pressure, setpoint) {}

    QByteArray mode() { return read([](const MensorInstrument& m) { return m.mode; }); }
};
