#pragma once

#include "sim/block_models.h"
#include "sim/setpoint_simulator.h"

// A Jofra ETC/CTC block on a pseudo-terminal (its answers: JofraInstrument).
class JofraSimulator : public SetpointModelSimulator<JofraInstrument> {
public:
    explicit JofraSimulator(double temperature = 20.0, double setpoint = 20.0)
        : SetpointModelSimulator(temperature, setpoint)
    {
    }

    void setAcknowledges(bool on)
    {
        change([&](JofraInstrument& m) { m.acknowledges = on; });
    }
    // Replies go out with a wrong CRC (still stuffed, so still framed).
    void setCorruptCrc(bool on)
    {
        change([&](JofraInstrument& m) { m.corruptCrc = on; });
    }
    // The next `count` polls are answered by a frame of one value (command 29).
    void answerPollsWithOneValue(int count)
    {
        change([&](JofraInstrument& m) { m.oneValueAnswers = count; });
    }
    // Every other poll is answered by a frame of one value, the others by both values.
    void answerPollsWithOneValueInTurn(bool on)
    {
        change([&](JofraInstrument& m) { m.oneValueInTurn = on; });
    }
    // Requests refused for a bad CRC or a broken escape.
    int refused() { return read([](const JofraInstrument& m) { return m.refused; }); }
};
