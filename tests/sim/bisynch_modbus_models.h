#pragma once

#include "sim/instrument_model.h"

#include <QList>
#include <QMap>
#include <optional>

// The instrument side of EI-Bisynch: two-letter parameters by address. A poll of a
// parameter gets STX, mnemonic, value text, ETX, BCC; a write of a writable one is
// taken and answered as told; a write of another, or with a wrong BCC, gets NAK.
// Frames for an address it does not have, Modbus frames and bytes that make no frame
// get no answer.
class EiBisynchInstrument : public InstrumentModel {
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
    // Addresses that hear their polls and say nothing.
    QList<QByteArray> silentAddresses;
    // Address and mnemonic of every poll ("0011PV"), and the value texts written, in order.
    QList<QByteArray> polls;
    QList<QByteArray> writes;

    static QByteArray reply(const QByteArray& mnemonic, const QByteArray& value);

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;

private:
    QMap<QByteArray, QMap<QByteArray, QByteArray>> values_;
    bool ackOwed_ = false;
};

// The slave side of Modbus RTU: one table of registers per slave, several slaves
// sharing one line. Functions 03 and 04 read it (exception 02 for a register it does
// not have), 06 and 16 write it and are answered as the standard says. Frames with a
// bad CRC or for a slave it does not have, and bytes that make no frame, get no answer.
class ModbusRtuInstrument : public InstrumentModel {
public:
    void addSlave(quint8 slave);
    // Adds the slave when it is new.
    void setRegister(quint8 slave, quint16 address, quint16 value);
    quint16 registerValue(quint8 slave, quint16 address) const;
    // An IEEE single, or a two's-complement 32-bit integer, over two registers, most
    // significant byte first.
    void setFloat(quint8 slave, quint16 address, float value);
    void setInt32(quint8 slave, quint16 address, qint32 value);
    float floatValue(quint8 slave, quint16 address) const;
    // Every read of this slave is answered with this exception code; none: read normally.
    void setReadException(quint8 slave, std::optional<quint8> code);
    // A served slave that hears its requests and says nothing.
    void setSlaveSilent(quint8 slave, bool silent);

    // Every read of every slave is answered with this exception code; none: read normally.
    std::optional<quint8> readException;
    // Answers carry a CRC that does not match.
    bool badCheck = false;
    // The sound request frames heard, for any slave, in order.
    QList<QByteArray> frames;

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;

private:
    struct Slave {
        QMap<quint16, quint16> registers;
        std::optional<quint8> readException;
        bool silent = false;
    };
    QByteArray served(quint8 address, Slave& slave, const QByteArray& request);

    QMap<quint8, Slave> slaves_;
};

// A Dravenor dry block on a serial line, speaking one protocol at a time: a controller
// (EI-Bisynch address "0011", Modbus unit 1) with setpoint "SL" and process value "PV",
// and an indicator ("0022", unit 2) with its process value "PV". Over Modbus the values
// are singles in the float area: the process value at 8002h, the setpoint at 8004h,
// read with function 4 (or 3) and the setpoint written with function 16. A block in one
// protocol answers nothing in the other; one with no protocol answers nothing.
class DravenorBlockInstrument : public InstrumentModel {
public:
    enum class Protocol { EiBisynch, ModbusRtu, None };

    static constexpr char controller[] = "0011";
    static constexpr char indicator[] = "0022";
    static constexpr quint8 controllerUnit = 1;
    static constexpr quint8 indicatorUnit = 2;
    static constexpr quint16 processValueRegister = 0x8002;
    static constexpr quint16 setpointRegister = 0x8004;

    DravenorBlockInstrument();

    Protocol protocol = Protocol::EiBisynch;
    EiBisynchInstrument bisynch;
    ModbusRtuInstrument modbus;

    // The values in both protocols; EI-Bisynch sends them with two decimals.
    void setController(double setpoint, double processValue);
    void setIndicator(double processValue);

    qsizetype requestLength(const QByteArray& pending) const override;
    QByteArray answer(const QByteArray& request) override;
};
