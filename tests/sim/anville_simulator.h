#pragma once

#include "sim/model_simulator.h"
#include "sim/readout_models.h"

// An Anville 4xx datalogger on a pseudo-terminal (its answers: AnvilleInstrument).
class AnvilleSimulator : public ModelSimulator<AnvilleInstrument> {
public:
    void setFields(const QStringList& fields)
    {
        change([&](AnvilleInstrument& m) { m.fields = fields; });
    }
    void setLine(const QByteArray& line)
    {
        change([&](AnvilleInstrument& m) { m.line = line; });
    }
};
