#pragma once

#include "sim/fluke_reading_models.h"
#include "sim/model_simulator.h"

// A Fluke or Hart reading instrument on a pseudo-terminal (its answers: FlukeReadingInstrument).
class FlukeReadingSimulator : public ModelSimulator<FlukeReadingInstrument> {
public:
    using Kind = FlukeReadingInstrument::Kind;
    explicit FlukeReadingSimulator(Kind kind) : ModelSimulator<FlukeReadingInstrument>(kind) {}

    QList<int> channelsRead()
    {
        return read([](const FlukeReadingInstrument& m) { return m.channelsRead; });
    }
};
