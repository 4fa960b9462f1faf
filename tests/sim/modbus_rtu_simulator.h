#pragma once

#include "sim/pty_simulator.h"

#include <QMap>
#include <optional>

// The slave side of Modbus RTU, without a line, for simulators that serve it on one:
// one table of registers per slave, several slaves sharing one line. Functions 03 and
// 04 read it (exception 02 for a register it does not have), 06 and 16 write it and are
// answered as the standard says. Frames with a bad CRC or for a slave it does not have,
// and bytes that make no frame, get no answer.
class ModbusRtuInstrument {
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

    // For PtySimulator::requestLength.
    static qsizetype requestLength(const QByteArray& pending);
    QByteArray answer(const QByteArray& request);

private:
    struct Slave {
        QMap<quint16, quint16> registers;
        std::optional<quint8> readException;
        bool silent = false;
    };
    QByteArray served(quint8 address, Slave& slave, const QByteArray& request);

    QMap<quint8, Slave> slaves_;
};

// An instrument that answers Modbus RTU only, as slave 1 or as several slaves sharing
// one line (see ModbusRtuInstrument).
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
    void setFloat(quint16 address, float value) { setFloat(1, address, value); }
    void setFloat(quint8 slave, quint16 address, float value);
    void setInt32(quint8 slave, quint16 address, qint32 value);
    float floatValue(quint16 address);
    // Every read of every slave, or of one slave, is answered with this exception
    // code; none: read normally.
    void setReadException(std::optional<quint8> code);
    void setReadException(quint8 slave, std::optional<quint8> code);
    void setSlaveSilent(quint8 slave, bool silent);
    // The sound request frames heard, for any slave, in order.
    QList<QByteArray> frames();

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    ModbusRtuInstrument instrument_;
};
