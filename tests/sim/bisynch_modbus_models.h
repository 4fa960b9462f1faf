#pragma once

#include "sim/instrument_model.h"

#include <QList>
#include <QMap>
#include <optional>

// An instrument that answers EI-Bisynch only, at address "0011": a poll of "PV" or
// "SL" gets STX, mnemonic, value text, ETX, BCC; an "SL" write is taken as the new
// setpoint text and answered as told. Modbus frames and other bytes get no answer.
class EiBisynchInstrument : public InstrumentModel {
public:
    enum class WriteAnswer {
        Ack,
        Nak,
        None,
        LateAck,   // no answer in time: the ACK comes in front of the next poll's reply
    };

    QByteArray processValue;
    QByteArray setpoint;
    WriteAnswer writeAnswer = WriteAnswer::Ack;
    // The mnemonics polled and the value texts written, in order.
    QList<QByteArray> polls;
    QList<QByteArray> writes;

    static QByteArray reply(const QByteArray& mnemonic, const QByteArray& value);

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;

private:
    bool ackOwed_ = false;
};

// An instrument that answers Modbus RTU only, as slave 1, from one table of
// registers: functions 03 and 04 read it (exception 02 for a register it does not
// have), 06 and 16 write it and are answered as the standard says. Frames with a bad
// CRC or for another slave, and bytes that make no frame, get no answer.
class ModbusRtuInstrument : public InstrumentModel {
public:
    QMap<quint16, quint16> registers;
    // Every read is answered with this exception code; none: read normally.
    std::optional<quint8> readException;
    // The frames of the functions it serves, in order.
    QList<QByteArray> frames;

    // An IEEE single over two registers, most significant byte first.
    void setFloat(quint16 address, float value);
    float floatValue(quint16 address) const;

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;
};
