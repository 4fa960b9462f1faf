#pragma once

#include "sim/model_simulator.h"
#include "sim/readout_models.h"

// A HART field device behind its modem on a pseudo-terminal (its answers: HartFieldDevice).
class HartSimulator : public ModelSimulator<HartFieldDevice> {
public:
    using Identity = HartFieldDevice::Identity;

    void setIdentity(const Identity& identity)
    {
        change([&](HartFieldDevice& m) { m.identity = identity; });
    }
    void setPrimaryVariable(float value, quint8 unitCode)
    {
        change([&](HartFieldDevice& m) {
            m.primaryVariable = value;
            m.unitCode = unitCode;
        });
    }
    void setLoopCurrent(float milliamperes)
    {
        change([&](HartFieldDevice& m) { m.loopCurrent = milliamperes; });
    }
    void setReplyPreambles(int count)
    {
        change([&](HartFieldDevice& m) { m.replyPreambles = count; });
    }
    // One byte after the parity.
    void setTrailingByte(bool on)
    {
        change([&](HartFieldDevice& m) { m.trailingByte = on; });
    }
    // Replies with a wrong parity byte.
    void setCorruptParity(bool on)
    {
        change([&](HartFieldDevice& m) { m.corruptParity = on; });
    }

    // Requests not answered for too few preambles, a bad parity or another address.
    int refused() { return read([](const HartFieldDevice& m) { return m.refused; }); }
    // The preambles of each request heard, in order.
    QList<int> preambleCounts() { return read([](const HartFieldDevice& m) { return m.preambleCounts; }); }
    // The commands of the requests answered, in order.
    QList<int> commands() { return read([](const HartFieldDevice& m) { return m.commands; }); }
};
