#pragma once

#include "sim/block_models.h"
#include "sim/setpoint_simulator.h"

// One of the dry blocks that speak short ASCII commands on a pseudo-terminal (its
// answers: TextBlockInstrument). Silence, late, split and extra replies come from the
// harness.
class TextBlockSimulator : public SetpointModelSimulator<TextBlockInstrument> {
public:
    using Model = TextBlockInstrument::Model;
    static constexpr const char* druckSerialNumber = TextBlockInstrument::druckSerialNumber;

    explicit TextBlockSimulator(Model model, double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint, model)
    {
    }

    void setAcknowledges(bool on)
    {
        change([&](TextBlockInstrument& m) { m.acknowledges = on; });
    }
    // Druck DBC: replies without the "*00" address.
    void setBareReplies(bool on)
    {
        change([&](TextBlockInstrument& m) { m.bareReplies = on; });
    }
};
