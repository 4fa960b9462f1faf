/*
 * Puts a JofraDtiInstrument model behind a simulator. The setters alter the model only through
 * change(), each replacing a whole reply or a pair of values at once, and the static members pass
 * on the model's own identification and byte encoding.
 */
#pragma once

#include "sim/model_simulator.h"
#include "sim/readout_models.h"

// A Jofra DTI-1000 on a pseudo-terminal (its answers: JofraDtiInstrument).
class JofraDtiSimulator : public ModelSimulator<JofraDtiInstrument> {
public:
    static inline const QByteArray& defaultIdentification = JofraDtiInstrument::defaultIdentification;

    void setIdentification(const QByteArray& reply)
    {
        change([&](JofraDtiInstrument& m) { m.identification = reply; });
    }
    void setResistances(float a, float b)
    {
        change([&](JofraDtiInstrument& m) { m.resistances = {a, b}; });
    }
    void setTemperatures(float a, float b)
    {
        change([&](JofraDtiInstrument& m) { m.temperatures = {a, b}; });
    }

    static QByteArray bigEndian(float value) { return JofraDtiInstrument::bigEndian(value); }
};
