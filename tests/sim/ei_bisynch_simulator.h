#pragma once

#include "devices/common/codecs/ei_bisynch.h"
#include "sim/bisynch_modbus_models.h"
#include "sim/model_simulator.h"

// An instrument that answers EI-Bisynch only, at address "0011", on a pseudo-terminal
// (its answers: EiBisynchInstrument): a poll of "PV" or "SL" gets STX, mnemonic, value
// text, ETX, BCC; an "SL" write is taken as the new setpoint text and answered as told.
// Modbus frames and other bytes get no answer.
class EiBisynchSimulator : public ModelSimulator<EiBisynchInstrument> {
public:
    using WriteAnswer = EiBisynchInstrument::WriteAnswer;

    EiBisynchSimulator(const QByteArray& processValue, const QByteArray& setpoint) { setValues(processValue, setpoint); }

    void setValues(const QByteArray& processValue, const QByteArray& setpoint)
    {
        change([&](EiBisynchInstrument& m) {
            m.setValue(EiBisynch::defaultAddress, "PV", processValue);
            m.setValue(EiBisynch::defaultAddress, "SL", setpoint);
        });
    }
    void setWriteAnswer(WriteAnswer answer, const QByteArray& text = {})
    {
        change([&](EiBisynchInstrument& m) {
            m.writeAnswer = answer;
            m.writeAnswerText = text;
        });
    }
    QByteArray setpoint()
    {
        return read([](const EiBisynchInstrument& m) { return m.value(EiBisynch::defaultAddress, "SL"); });
    }
    // The mnemonics polled and the value texts written, in order.
    QList<QByteArray> polls()
    {
        return read([](const EiBisynchInstrument& m) {
            QList<QByteArray> mnemonics;
            for (const QByteArray& poll : m.polls)
                mnemonics << poll.mid(4);
            return mnemonics;
        });
    }
    QList<QByteArray> writes() { return read([](const EiBisynchInstrument& m) { return m.writes; }); }

    static QByteArray reply(const QByteArray& mnemonic, const QByteArray& value)
    {
        return EiBisynchInstrument::reply(mnemonic, value);
    }
};
