#pragma once

#include "sim/pty_simulator.h"

// An instrument that answers EI-Bisynch only, at address "0011": a poll of "PV" or
// "SL" gets STX, mnemonic, value text, ETX, BCC; an "SL" write is taken as the new
// setpoint text and answered as told. Modbus frames and other bytes get no answer.
class EiBisynchSimulator : public PtySimulator {
public:
    enum class WriteAnswer {
        Ack,
        Nak,
        None,
        LateAck,   // no answer in time: the ACK comes in front of the next poll's reply
        Text,      // the text given, neither ACK nor NAK
    };

    EiBisynchSimulator(const QByteArray& processValue, const QByteArray& setpoint);
    ~EiBisynchSimulator() override;

    void setValues(const QByteArray& processValue, const QByteArray& setpoint);
    void setWriteAnswer(WriteAnswer answer, const QByteArray& text = {});
    QByteArray setpoint();
    // The mnemonics polled and the value texts written, in order.
    QList<QByteArray> polls();
    QList<QByteArray> writes();

    static QByteArray reply(const QByteArray& mnemonic, const QByteArray& value);

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    QByteArray processValue_;
    QByteArray setpoint_;
    WriteAnswer writeAnswer_ = WriteAnswer::Ack;
    QByteArray writeAnswerText_;
    bool ackOwed_ = false;
    QList<QByteArray> polls_;
    QList<QByteArray> writes_;
};
