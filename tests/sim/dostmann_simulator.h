#pragma once

#include "sim/model_simulator.h"
#include "sim/readout_models.h"

// A Dostmann ATP4200 or DDM1000 on a pseudo-terminal (its answers: DostmannInstrument).
class DostmannSimulator : public ModelSimulator<DostmannInstrument> {
public:
    explicit DostmannSimulator(int channelCount = 2) { setChannelCount(channelCount); }

    void setChannelCount(int count)
    {
        change([&](DostmannInstrument& m) { m.channelCount = count; });
    }
    void setReading(int channel, float value)
    {
        change([&](DostmannInstrument& m) { m.readings[channel] = value; });
    }
    // The next read is refused with a lone NAK.
    void refuseNextRead()
    {
        change([](DostmannInstrument& m) { m.refuseRead = true; });
    }
    // The next `count` reads are answered with `reply` (its status byte neither ACK nor NAK).
    void answerNextReadsWith(const QByteArray& reply, int count = 1)
    {
        change([&](DostmannInstrument& m) {
            m.oddReadReply = reply;
            m.oddReads = count;
        });
    }
    // The unit code last set; -1 before any.
    int unitCode() { return read([](const DostmannInstrument& m) { return m.unitCode; }); }

    static QByteArray littleEndian(float value) { return DostmannInstrument::littleEndian(value); }
};
