#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A Lauda bath on a pseudo-terminal (its answers: LaudaInstrument).
class LaudaSimulator : public SetpointModelSimulator<LaudaInstrument> {
public:
    explicit LaudaSimulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }

    void setFieldWidth(int width)
    {
        change([&](LaudaInstrument& m) { m.fieldWidth = width; });
    }
};
