#pragma once

#include "sim/model_simulator.h"

// An instrument with a temperature (or pressure) and a setpoint (a SetpointInstrument),
// read and set from a test while the harness thread answers from them.
template <class Model>
class SetpointSimulator : public ModelSimulator<Model> {
public:
    SetpointSimulator(double temperature, double setpoint)
    {
        this->change([&](Model& m) {
            m.temperature = temperature;
            m.setpoint = setpoint;
        });
    }

    double temperature() { return this->read([](const Model& m) { return m.temperature; }); }
    double setpoint() { return this->read([](const Model& m) { return m.setpoint; }); }
    void setTemperature(double value)
    {
        this->change([&](Model& m) { m.temperature = value; });
    }
    void setSetpoint(double value)
    {
        this->change([&](Model& m) { m.setpoint = value; });
    }
};
