#pragma once

#include "sim/pty_simulator.h"

#include <QMap>
#include <optional>

// The slave side of Modbus RTU, without a line, for simulators that serve it on one:
// one table of registers per slave. Functions 03 and 04 read it (exception 02 for a
// register it does not have), 06 and 16 write it and are answered as the standard
// says. Frames with a bad CRC or for a slave it does not have, and bytes that make no
// frame, get no answer.
class ModbusRtuInstrument {
public:
    void addSlave(quint8 slave);
    // Adds the slave when it is new.
    void setRegister(quint8 slave, quint16 address, quint16 value);
    quint16 registerValue(quint8 slave, quint16 address) const;
    // An IEEE single over two registers, most significant byte first.
    void setFloat(quint8 slave, quint16 address, float value);
    float floatValue(quint8 slave, quint16 address) const;

    // Every read is answered with this exception code; none: read normally.
    std::optional<quint8> readException;
    // Answers carry a CRC that does not match.
    bool badCheck = false;
    // The frames of the functions it serves, in order.
    QList<QByteArray> frames;

    // For PtySimulator::requestLength.
    static qsizetype requestLength(const QByteArray& pending);
    QByteArray answer(const QByteArray& request);

private:
    QByteArray served(const QByteArray& request);

    QMap<quint8, QMap<quint16, quint16>> registers_;
};

// An instrument that answers Modbus RTU only, as slave 1 (see ModbusRtuInstrument).
class ModbusRtuSimulator : public PtySimulator {
public:
    ModbusRtuSimulator();
    ~ModbusRtuSimulator() override;

    void setRegister(quint16 address, quint16 value);
    quint16 registerValue(quint16 address);
    // An IEEE single over two registers, most significant byte first.
    void setFloat(quint16 address, float value);
    float floatValue(quint16 address);
    // Every read is answered with this exception code; none: read normally.
    void setReadException(std::optional<quint8> code);
    // The frames of the functions it serves, in order.
    QList<QByteArray> frames();

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    ModbusRtuInstrument instrument_;
};
