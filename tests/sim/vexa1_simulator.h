#pragma once

#include "sim/model_simulator.h"
#include "sim/precision_models.h"
#include "sim/switchbox_simulator.h"

// A Vexa-1 thermometer on a pseudo-terminal (its answers: Vexa1Instrument).
class Vexa1Simulator : public ModelSimulator<Vexa1Instrument> {
public:
    void setCelsius(char input, double value)
    {
        change([&](Vexa1Instrument& m) { m.celsius[input] = value; });
    }
    void attachSwitchbox(char input, SwitchboxSimulator* box)
    {
        change([&](Vexa1Instrument& m) { m.boxes[input] = relaysOf(box); });
    }

    // What an input was last set up with ("SE K", "W4", "UN OH"); empty before.
    QByteArray sensor(char input)
    {
        return read([&](const Vexa1Instrument& m) { return m.sensors.value(input); });
    }
    QByteArray wiring(char input)
    {
        return read([&](const Vexa1Instrument& m) { return m.wirings.value(input); });
    }
    QByteArray units(char input)
    {
        return read([&](const Vexa1Instrument& m) { return m.units.value(input); });
    }
};
