#pragma once

#include "sim/model_simulator.h"
#include "sim/precision_models.h"

// A Vexa-10 indicator on a pseudo-terminal (its answers: Vexa10Instrument).
class Vexa10Simulator : public ModelSimulator<Vexa10Instrument> {
public:
    // The line sent for each poll (its LF included).
    void setLine(const QByteArray& line)
    {
        change([&](Vexa10Instrument& m) { m.line = line; });
    }
};
