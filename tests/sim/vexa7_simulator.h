#pragma once

#include "sim/model_simulator.h"
#include "sim/switchbox_simulator.h"

// A thermometer on the Vexa-7's conversation on a pseudo-terminal: a Vexa-7
// (Vexa7Instrument), or a Cropico 3001 (Cropico3001Instrument).
template <class Model>
class Vexa7ConversationSimulator : public ModelSimulator<Model> {
public:
    // What a channel ("A0", "B0", "A1" ...) reads; 23.456 for A0 and 24.5 for the others
    // unless set. A source runs on the harness thread.
    void setValue(const QByteArray& channel, double value)
    {
        setValueSource(channel, [value] { return value; });
    }
    void setValueSource(const QByteArray& channel, std::function<double()> source)
    {
        this->change([&](Model& m) {
            m.sources[channel] = std::move(source);
            m.texts.remove(channel);
        });
    }
    // The value field sent as it stands, probe output included ("abc").
    void setValueText(const QByteArray& channel, const QByteArray& text)
    {
        this->change([&](Model& m) { m.texts[channel] = text; });
    }
    // An input behind a switchbox reads what the box's selected relay connects: 20.000 +
    // the relay unless a reading of the relay is given (it runs on the harness thread).
    void attachSwitchbox(char input, SwitchboxSimulator* box, std::function<double(int relay)> reading = {})
    {
        this->change([&](Model& m) {
            m.boxes[input] = relaysOf(box);
            m.boxReadings[input] = std::move(reading);
        });
    }
    // The answer to "CONF?" for an input; a PT100 configuration unless set.
    void setConfiguration(char input, const QByteArray& reply)
    {
        this->change([&](Model& m) { m.configurations[input] = reply; });
    }
    void setAcknowledging(bool acknowledging)
    {
        this->change([&](Model& m) { m.acknowledging = acknowledging; });
    }
    ~Vexa7ConversationSimulator() override { this->stop(); }
};

using Vexa7Simulator = Vexa7ConversationSimulator<Vexa7Instrument>;
