#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A VWR bath on a pseudo-terminal (its answers: VwrInstrument).
class VwrSimulator : public SetpointModelSimulator<VwrInstrument> {
public:
    explicit VwrSimulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }

    void setUnit(const QByteArray& unit)
    {
        change([&](VwrInstrument& m) { m.unit = unit; });
    }
};
