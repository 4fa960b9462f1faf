#pragma once

#include "sim/model_simulator.h"
#include "sim/switchbox_models.h"

// A Tempmaster thermometer on a pseudo-terminal (its answers: TempmasterInstrument).
class TempmasterSimulator : public ModelSimulator<TempmasterInstrument> {
public:
    // What an input ('A' or 'B') reads in Celsius; 23.45 and 24.5 unless set.
    void setTemperature(char input, double celsius)
    {
        change([&](TempmasterInstrument& m) { m.temperatures[input] = celsius; });
    }
    // The reply to the next measurements, sent as it stands (status included; empty: a
    // lone CR); none: the reading again.
    void setMeasureReply(std::optional<QByteArray> reply)
    {
        change([&](TempmasterInstrument& m) { m.measureReply = reply; });
    }
    char selectedInput() { return read([](const TempmasterInstrument& m) { return m.input; }); }
    QByteArray unitsOf(char input)
    {
        return read([&](const TempmasterInstrument& m) { return m.units.value(input); });
    }
    QByteArray sensorOf(char input)
    {
        return read([&](const TempmasterInstrument& m) { return m.sensors.value(input); });
    }
};
