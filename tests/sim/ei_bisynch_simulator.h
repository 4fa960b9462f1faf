#pragma once

#include "sim/bisynch_modbus_models.h"
#include "sim/model_simulator.h"

// An EI-Bisynch instrument on a pseudo-terminal (its answers: EiBisynchInstrument).
class EiBisynchSimulator : public ModelSimulator<EiBisynchInstrument> {
public:
    using WriteAnswer = EiBisynchInstrument::WriteAnswer;

    EiBisynchSimulator(const QByteArray& processValue, const QByteArray& setpoint) { setValues(processValue, setpoint); }

    void setValues(const QByteArray& processValue, const QByteArray& setpoint)
    {
        change([&](EiBisynchInstrument& m) {
            m.processValue = processValue;
            m.setpoint = setpoint;
        });
    }
    void setWriteAnswer(WriteAnswer answer)
    {
        change([&](EiBisynchInstrument& m) { m.writeAnswer = answer; });
    }
    QByteArray setpoint() { return read([](const EiBisynchInstrument& m) { return m.setpoint; }); }
    // The mnemonics polled and the value texts written, in order.
    QList<QByteArray> polls() { return read([](const EiBisynchInstrument& m) { return m.polls; }); }
    QList<QByteArray> writes() { return read([](const EiBisynchInstrument& m) { return m.writes; }); }

    static QByteArray reply(const QByteArray& mnemonic, const QByteArray& value)
    {
        return EiBisynchInstrument::reply(mnemonic, value);
    }
};
