#pragma once

#include "sim/bisynch_modbus_models.h"
#include "sim/model_simulator.h"

// A Modbus RTU instrument on a pseudo-terminal (its answers: ModbusRtuInstrument).
class ModbusRtuSimulator : public ModelSimulator<ModbusRtuInstrument> {
public:
    void setRegister(quint16 address, quint16 value)
    {
        change([&](ModbusRtuInstrument& m) { m.registers[address] = value; });
    }
    quint16 registerValue(quint16 address)
    {
        return read([&](const ModbusRtuInstrument& m) { return m.registers.value(address); });
    }
    // An IEEE single over two registers, most significant byte first.
    void setFloat(quint16 address, float value)
    {
        change([&](ModbusRtuInstrument& m) { m.setFloat(address, value); });
    }
    float floatValue(quint16 address)
    {
        return read([&](const ModbusRtuInstrument& m) { return m.floatValue(address); });
    }
    // Every read is answered with this exception code; none: read normally.
    void setReadException(std::optional<quint8> code)
    {
        change([&](ModbusRtuInstrument& m) { m.readException = code; });
    }
    // The frames of the functions it serves, in order.
    QList<QByteArray> frames() { return read([](const ModbusRtuInstrument& m) { return m.frames; }); }
};
