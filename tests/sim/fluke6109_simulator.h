/*
 * Puts the bath's model behind a small test interface: changes go through change() and queries
 * through read(), each given a lambda that works on the model, so no state is kept here.
 */
#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A Fluke 6109A portable bath (or a 9118A furnace) on a pseudo-terminal (its answers:
// Fluke6109Instrument).
class Fluke6109Simulator : public SetpointModelSimulator<Fluke6109Instrument> {
public:
    explicit Fluke6109Simulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }

    // Taken from the model, so a test's expected values follow the replies.
    static constexpr double referenceOffset = Fluke6109Instrument::referenceOffset;
    static constexpr double userInput = Fluke6109Instrument::userInput;
    static constexpr double probeOutput = Fluke6109Instrument::probeOutput;

    void setUnit(const QByteArray& unit)
    {
        change([&](Fluke6109Instrument& m) { m.unit = unit; });
    }
    bool outputOn() { return read([](const Fluke6109Instrument& m) { return m.outputOn; }); }
};
