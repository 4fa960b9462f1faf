#include "sim/modbus_rtu_simulator.h"

#include "devices/common/modbus_rtu.h"

using namespace ModbusRtu;

namespace {

quint16 wordAt(const QByteArray& bytes, qsizetype i)
{
    return quint16(quint8(bytes.at(i)) << 8 | quint8(bytes.at(i + 1)));
}

QByteArray exception(quint8 slave, quint8 function, quint8 code)
{
    QByteArray frame;
    frame.append(char(slave));
    frame.append(char(function | ExceptionBit));
    frame.append(char(code));
    return withCrc(frame);
}

}

ModbusRtuSimulator::ModbusRtuSimulator() : PtySimulator(QByteArray())
{
    slaves_[1];
}

ModbusRtuSimulator::~ModbusRtuSimulator()
{
    stop();
}

void ModbusRtuSimulator::setRegister(quint8 slave, quint16 address, quint16 value)
{
    update([&] { slaves_[slave].registers[address] = value; });
}

quint16 ModbusRtuSimulator::registerValue(quint8 slave, quint16 address)
{
    quint16 value = 0;
    update([&] { value = slaves_.value(slave).registers.value(address); });
    return value;
}

void ModbusRtuSimulator::setFloat(quint8 slave, quint16 address, float value)
{
    const QByteArray bytes = floatBytes(value);
    setRegister(slave, address, wordAt(bytes, 0));
    setRegister(slave, quint16(address + 1), wordAt(bytes, 2));
}

void ModbusRtuSimulator::setInt32(quint8 slave, quint16 address, qint32 value)
{
    setRegister(slave, address, quint16(quint32(value) >> 16));
    setRegister(slave, quint16(address + 1), quint16(quint32(value) & 0xFFFF));
}

float ModbusRtuSimulator::floatValue(quint16 address)
{
    return floatFromBytes(registerBytes(registerValue(address)) + registerBytes(registerValue(quint16(address + 1))));
}

void ModbusRtuSimulator::setReadException(std::optional<quint8> code)
{
    update([&] { readException_ = code; });
}

void ModbusRtuSimulator::setReadException(quint8 slave, std::optional<quint8> code)
{
    update([&] { slaves_[slave].readException = code; });
}

void ModbusRtuSimulator::setSlaveSilent(quint8 slave, bool silent)
{
    update([&] { slaves_[slave].silent = silent; });
}

QList<QByteArray> ModbusRtuSimulator::frames()
{
    QList<QByteArray> list;
    update([&] { list = frames_; });
    return list;
}

qsizetype ModbusRtuSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    if (pending.size() < 2)
        return 0;
    const quint8 function = quint8(pending.at(1));
    qsizetype length = 1;
    if (function == ReadHoldingRegisters || function == ReadInputRegisters || function == WriteSingleRegister)
        length = 8;
    else if (function == WriteMultipleRegisters)
        length = pending.size() < 7 ? 0 : 9 + quint8(pending.at(6));
    if (length == 0 || pending.size() < length)
        return 0;
    // A byte that starts no sound frame is passed on alone, so the next frame is found.
    return length > 1 && crcMatches(pending.left(length)) ? length : 1;
}

QByteArray ModbusRtuSimulator::answer(const QByteArray& request)
{
    if (request.size() < 8)
        return {};
    frames_ << request;
    const quint8 address = quint8(request.at(0));
    if (!slaves_.contains(address) || slaves_[address].silent)
        return {};
    Slave& slave = slaves_[address];
    const quint8 function = quint8(request.at(1));
    const quint16 start = wordAt(request, 2);
    if (function == WriteSingleRegister) {
        slave.registers[start] = wordAt(request, 4);
        return request;
    }
    const quint16 count = wordAt(request, 4);
    if (function == WriteMultipleRegisters) {
        for (quint16 i = 0; i < count; ++i)
            slave.registers[quint16(start + i)] = wordAt(request, 7 + 2 * i);
        return withCrc(request.left(6));
    }
    if (const auto code = slave.readException ? slave.readException : readException_)
        return exception(address, function, *code);
    QByteArray data;
    for (quint16 i = 0; i < count; ++i) {
        if (!slave.registers.contains(quint16(start + i)))
            return exception(address, function, 0x02);
        data += registerBytes(slave.registers.value(quint16(start + i)));
    }
    QByteArray frame;
    frame.append(char(address));
    frame.append(char(function));
    frame.append(char(data.size()));
    return withCrc(frame + data);
}
