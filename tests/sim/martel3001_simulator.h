#pragma once

#include "sim/model_simulator.h"
#include "sim/switchbox_simulator.h"

// A Martel 3001 calibrator on a pseudo-terminal (its answers: Martel3001Instrument).
class Martel3001Simulator : public ModelSimulator<Martel3001Instrument> {
public:
    // Box in front of the RTD input ('R') or the thermocouple input ('T').
    void attachSwitchbox(char input, SwitchboxSimulator* box)
    {
        change([&](Martel3001Instrument& m) { m.boxes[input] = relaysOf(box); });
    }
    // The last command of a kind ("TC_TYPE", "RTD_TYPE", "TC_REF" ...), whole; empty before.
    QByteArray lastCommand(const QByteArray& kind)
    {
        return read([&](const Martel3001Instrument& m) { return m.last.value(kind); });
    }
};
