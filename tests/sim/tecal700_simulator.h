/*
 * Puts a Tecal700Instrument behind the shared setpoint simulator, which supplies the reading and
 * setting of values; what is added here is the switch for acknowledgements.
 */
#pragma once

#include "sim/block_models.h"
#include "sim/setpoint_simulator.h"

// A Techne Tecal 700 block on a pseudo-terminal (its answers: Tecal700Instrument).
class Tecal700Simulator : public SetpointModelSimulator<Tecal700Instrument> {
public:
    // Taken from the model, so a test compares with the very text the model holds.
    static constexpr const char* identification = Tecal700Instrument::identification;

    explicit Tecal700Simulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }

    void setAcknowledges(bool on)
    {
        change([&](Tecal700Instrument& m) { m.acknowledges = on; });
    }
};
