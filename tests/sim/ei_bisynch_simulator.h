#pragma once

#include "sim/pty_simulator.h"

#include <QMap>

// The instrument side of EI-Bisynch, without a line, for simulators that serve it on
// one: two-letter parameters by address. A poll of a parameter gets STX, mnemonic,
// value text, ETX, BCC; a write of a writable one is taken and answered as told; a
// write of another, or with a wrong BCC, gets NAK. Frames for an address it does not
// have, and bytes that make no frame, get no answer.
class EiBisynchInstrument {
public:
    enum class WriteAnswer {
        Ack,
        Nak,
        None,
        LateAck,   // no answer in time: the ACK comes in front of the next poll's reply
        Text,      // writeAnswerText, neither ACK nor NAK
    };

    void setValue(const QByteArray& address, const QByteArray& mnemonic, const QByteArray& value);
    QByteArray value(const QByteArray& address, const QByteArray& mnemonic) const;

    WriteAnswer writeAnswer = WriteAnswer::Ack;
    QByteArray writeAnswerText;
    QList<QByteArray> writable{"SL"};
    // Replies carry a check byte that does not match.
    bool badCheck = false;
    // Address and mnemonic of every poll ("0011PV"), and the value texts written, in order.
    QList<QByteArray> polls;
    QList<QByteArray> writes;

    static QByteArray reply(const QByteArray& mnemonic, const QByteArray& value);
    // For PtySimulator::requestLength.
    static qsizetype requestLength(const QByteArray& pending);
    QByteArray answer(const QByteArray& request);

private:
    QMap<QByteArray, QMap<QByteArray, QByteArray>> values_;
    bool ackOwed_ = false;
};

// An instrument that answers EI-Bisynch only, at address "0011": a poll of "PV" or
// "SL" gets STX, mnemonic, value text, ETX, BCC; an "SL" write is taken as the new
// setpoint text and answered as told. Modbus frames and other bytes get no answer.
class EiBisynchSimulator : public PtySimulator {
public:
    using WriteAnswer = EiBisynchInstrument::WriteAnswer;

    EiBisynchSimulator(const QByteArray& processValue, const QByteArray& setpoint);
    ~EiBisynchSimulator() override;

    void setValues(const QByteArray& processValue, const QByteArray& setpoint);
    void setWriteAnswer(WriteAnswer answer, const QByteArray& text = {});
    QByteArray setpoint();
    // The mnemonics polled and the value texts written, in order.
    QList<QByteArray> polls();
    QList<QByteArray> writes();

    static QByteArray reply(const QByteArray& mnemonic, const QByteArray& value)
    {
        return EiBisynchInstrument::reply(mnemonic, value);
    }

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    EiBisynchInstrument instrument_;
};
