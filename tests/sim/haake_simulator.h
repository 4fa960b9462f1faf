#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A Thermo Haake bath on a pseudo-terminal (its answers: HaakeInstrument).
class HaakeSimulator : public SetpointModelSimulator<HaakeInstrument> {
public:
    explicit HaakeSimulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }
};
