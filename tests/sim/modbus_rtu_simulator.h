#pragma once

#include "sim/pty_simulator.h"

#include <QMap>
#include <optional>

// Instruments that answer Modbus RTU only, as slave 1 or as several slaves sharing one
// line, each from its own table of registers: functions 03 and 04 read it (exception
// 02 for a register it does not have), 06 and 16 write it and are answered as the
// standard says. Frames with a bad CRC or for a slave it does not serve, and bytes that
// make no frame, get no answer.
class ModbusRtuSimulator : public PtySimulator {
public:
    ModbusRtuSimulator();
    ~ModbusRtuSimulator() override;

    // Slave 1's registers. A slave is served from its first register set on (slave 1
    // from the start).
    void setRegister(quint16 address, quint16 value) { setRegister(1, address, value); }
    void setRegister(quint8 slave, quint16 address, quint16 value);
    quint16 registerValue(quint16 address) { return registerValue(1, address); }
    quint16 registerValue(quint8 slave, quint16 address);
    // An IEEE single, or a two's-complement 32-bit integer, over two registers, most
    // significant byte first.
    void setFloat(quint16 address, float value) { setFloat(1, address, value); }
    void setFloat(quint8 slave, quint16 address, float value);
    void setInt32(quint8 slave, quint16 address, qint32 value);
    float floatValue(quint16 address);
    // Every read of every slave, or of one slave, is answered with this exception
    // code; none: read normally.
    void setReadException(std::optional<quint8> code);
    void setReadException(quint8 slave, std::optional<quint8> code);
    // A served slave that hears its requests and says nothing.
    void setSlaveSilent(quint8 slave, bool silent);
    // The sound request frames heard, for any slave, in order.
    QList<QByteArray> frames();

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    struct Slave {
        QMap<quint16, quint16> registers;
        std::optional<quint8> readException;
        bool silent = false;
    };

    QMap<quint8, Slave> slaves_;
    std::optional<quint8> readException_;
    QList<QByteArray> frames_;
};
