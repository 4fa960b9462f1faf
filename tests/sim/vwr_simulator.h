#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A VWR bath on a pseudo-terminal (its answers: VwrInstrument).
class VwrSimulator : public SetpointSimulator<VwrInstrument> {
public:
    explicit VwrSimulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointSimulator(temperature, setpoint)
    {
    }

    void setUnit(const QByteArray& unit)
    {
        change([&](VwrInstrument& m) { m.unit = unit; });
    }
};
