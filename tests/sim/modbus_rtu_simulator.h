#pragma once

#include "sim/bisynch_modbus_models.h"
#include "sim/model_simulator.h"

// An instrument that answers Modbus RTU only, as slave 1 or as several slaves sharing
// one line, on a pseudo-terminal (its answers: ModbusRtuInstrument).
class ModbusRtuSimulator : public ModelSimulator<ModbusRtuInstrument> {
public:
    ModbusRtuSimulator()
    {
        change([](ModbusRtuInstrument& m) { m.addSlave(1); });
    }

    // Slave 1's registers. A slave is served from its first register set on (slave 1
    // from the start).
    void setRegister(quint16 address, quint16 value) { setRegister(1, address, value); }
    void setRegister(quint8 slave, quint16 address, quint16 value)
    {
        change([&](ModbusRtuInstrument& m) { m.setRegister(slave, address, value); });
    }
    quint16 registerValue(quint16 address) { return registerValue(1, address); }
    quint16 registerValue(quint8 slave, quint16 address)
    {
        return read([&](const ModbusRtuInstrument& m) { return m.registerValue(slave, address); });
    }
    void setFloat(quint16 address, float value) { setFloat(1, address, value); }
    void setFloat(quint8 slave, quint16 address, float value)
    {
        change([&](ModbusRtuInstrument& m) { m.setFloat(slave, address, value); });
    }
    void setInt32(quint8 slave, quint16 address, qint32 value)
    {
        change([&](ModbusRtuInstrument& m) { m.setInt32(slave, address, value); });
    }
    float floatValue(quint16 address)
    {
        return read([&](const ModbusRtuInstrument& m) { return m.floatValue(1, address); });
    }
    // Every read of every slave, or of one slave, is answered with this exception
    // code; none: read normally.
    void setReadException(std::optional<quint8> code)
    {
        change([&](ModbusRtuInstrument& m) { m.readException = code; });
    }
    void setReadException(quint8 slave, std::optional<quint8> code)
    {
        change([&](ModbusRtuInstrument& m) { m.setReadException(slave, code); });
    }
    void setSlaveSilent(quint8 slave, bool silent)
    {
        change([&](ModbusRtuInstrument& m) { m.setSlaveSilent(slave, silent); });
    }
    // The sound request frames heard, for any slave, in order.
    QList<QByteArray> frames() { return read([](const ModbusRtuInstrument& m) { return m.frames; }); }
};
