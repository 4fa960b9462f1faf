#pragma once

#include "sim/pty_simulator.h"

#include <QMap>
#include <optional>

// An instrument that answers Modbus RTU only, as slave 1, from one table of
// registers: functions 03 and 04 read it (exception 02 for a register it does not
// have), 06 and 16 write it and are answered as the standard says. Frames with a bad
// CRC or for another slave, and bytes that make no frame, get no answer.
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
    QMap<quint16, quint16> registers_;
    std::optional<quint8> readException_;
    QList<QByteArray> frames_;
};
