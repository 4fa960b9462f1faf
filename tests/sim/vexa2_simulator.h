#pragma once

#include "sim/model_simulator.h"
#include "sim/precision_models.h"
#include "sim/switchbox_simulator.h"

// A Vexa-2 or Vexa-22 thermometer on a pseudo-terminal (its answers: Vexa2Instrument).
class Vexa2Simulator : public ModelSimulator<Vexa2Instrument> {
public:
    // Temperatures of the two inputs; their resistances follow a Pt100's slope.
    void setTemperatures(double input1, double input2)
    {
        change([&](Vexa2Instrument& m) {
            m.input1 = input1;
            m.input2 = input2;
            m.dataReply.clear();
        });
    }
    // The whole answer to "GET DATA", as it stands.
    void setDataReply(const QByteArray& reply)
    {
        change([&](Vexa2Instrument& m) { m.dataReply = reply; });
    }
    void setConfigReply(const QByteArray& reply)
    {
        change([&](Vexa2Instrument& m) { m.configReply = reply; });
    }
    void attachSwitchbox(SwitchboxSimulator* box)
    {
        change([&](Vexa2Instrument& m) { m.box = relaysOf(box); });
    }
    int selectedSensor() const { return model_.sensor; }
};
