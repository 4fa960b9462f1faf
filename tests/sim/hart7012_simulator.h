#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A Hart 7012 bath on a pseudo-terminal (its answers: Hart7012Instrument).
class Hart7012Simulator : public SetpointModelSimulator<Hart7012Instrument> {
public:
    explicit Hart7012Simulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }
};
