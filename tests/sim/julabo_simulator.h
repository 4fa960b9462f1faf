#pragma once

#include "sim/julabo_bath_model.h"
#include "sim/setpoint_simulator.h"

// A Julabo calibration bath at the far end of a pseudo-terminal (its answers: JulaboBathModel).
class JulaboSimulator : public SetpointModelSimulator<JulaboBathModel> {
public:
    explicit JulaboSimulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }

    bool circulatorOn() { return read([](const JulaboBathModel& m) { return m.circulatorOn; }); }
    void setDriftStep(double step)
    {
        change([&](JulaboBathModel& m) { m.driftStep = step; });
    }
};
