#pragma once

#include "sim/model_simulator.h"
#include "sim/precision_models.h"
#include "sim/switchbox_simulator.h"

// A Pyxant bridge on a pseudo-terminal (its answers: PyxantInstrument).
class PyxantSimulator : public ModelSimulator<PyxantInstrument> {
public:
    void setStartReply(const QByteArray& reply)
    {
        change([&](PyxantInstrument& m) { m.startReply = reply; });
    }
    // What channel n reads; 100.0 + n / 100 unless set.
    void setReading(int channel, const QByteArray& text)
    {
        change([&](PyxantInstrument& m) { m.readings[channel] = text; });
    }
    // Every front-panel reply; empty: the channel's reading and ",OHM".
    void setFrontPanelReply(const QByteArray& reply)
    {
        change([&](PyxantInstrument& m) { m.frontPanelReply = reply; });
    }
    // Channel 1 behind a switchbox reads 20.000 + the box's selected relay.
    void attachSwitchbox(SwitchboxSimulator* box)
    {
        change([&](PyxantInstrument& m) { m.box = relaysOf(box); });
    }
    int selectedChannel() { return read([](const PyxantInstrument& m) { return m.channel; }); }
    void setAcknowledging(bool acknowledging)
    {
        change([&](PyxantInstrument& m) { m.acknowledging = acknowledging; });
    }
};
