/*
 * Wraps a KambicInstrument model: the starting temperature and setpoint go to the base class, and
 * the firmware is switched in the model through change().
 */
#pragma once

#include "sim/setpoint_models.h"
#include "sim/setpoint_simulator.h"

// A Kambic bath on a pseudo-terminal (its answers: KambicInstrument).
class KambicSimulator : public SetpointModelSimulator<KambicInstrument> {
public:
    using Firmware = KambicInstrument::Firmware;

    explicit KambicSimulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }

    void setFirmware(Firmware firmware)
    {
        change([&](KambicInstrument& m) { m.firmware = firmware; });
    }
};
