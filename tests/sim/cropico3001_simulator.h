#pragma once

#include "sim/vexa7_simulator.h"

// A Cropico 3001 thermometer on a pseudo-terminal (its answers: Cropico3001Instrument).
class Cropico3001Simulator : public Vexa7ConversationSimulator<Cropico3001Instrument> {
public:
    // The last configuration sent for a channel.
    QByteArray configurationOf(const QByteArray& channel)
    {
        return read([&](const Cropico3001Instrument& m) { return m.channelConfigurations.value(channel); });
    }
};
