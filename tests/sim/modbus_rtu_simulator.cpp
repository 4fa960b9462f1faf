/*
 * Keeps a table of 16-bit registers for each slave address and answers Modbus RTU frames from it.
 * requestLength() cuts the incoming bytes by function code and CRC, answer() records a frame and
 * finds its slave, and served() reads or writes that slave's registers and builds the reply.
 * 32-bit values span two consecutive registers. The simulator's methods reach the same instrument
 * through update(), so a test and the answering side do not touch it at once.
 */
#include "sim/modbus_rtu_simulator.h"

#include "devices/common/modbus_rtu.h"

using namespace ModbusRtu;

namespace {

// The function code comes back with its top bit set: function 0x03 refused with code 0x02 gives
// slave, 0x83, 0x02 and the CRC.
QByteArray exception(quint8 slave, quint8 function, quint8 code)
{
    QByteArray frame;
    frame.append(char(slave));
    frame.append(char(function | ExceptionBit));
    frame.append(char(code));
    return withCrc(frame);
}

}

void ModbusRtuInstrument::addSlave(quint8 slave)
{
    // The lookup itself inserts a slave without registers, and leaves one that is already there
    // unchanged.
    slaves_[slave];
}

void ModbusRtuInstrument::setRegister(quint8 slave, quint16 address, quint16 value)
{
    slaves_[slave].registers[address] = value;
}

quint16 ModbusRtuInstrument::registerValue(quint8 slave, quint16 address) const
{
    // An unknown slave or register reads 0, and asking adds neither.
    return slaves_.value(slave).registers.value(address);
}

void ModbusRtuInstrument::setFloat(quint8 slave, quint16 address, float value)
{
    const QByteArray bytes = floatBytes(value);
    setRegister(slave, address, registerAt(bytes, 0));
    setRegister(slave, quint16(address + 1), registerAt(bytes, 2));
}

void ModbusRtuInstrument::setInt32(quint8 slave, quint16 address, qint32 value)
{
    // The high half goes first: -2 is 0xFFFFFFFE, stored as 0xFFFF at address and 0xFFFE in the
    // next register.
    setRegister(slave, address, quint16(quint32(value) >> 16));
    setRegister(slave, quint16(address + 1), quint16(quint32(value) & 0xFFFF));
}

float ModbusRtuInstrument::floatValue(quint8 slave, quint16 address) const
{
    return floatFromBytes(registerBytes(registerValue(slave, address))
                          + registerBytes(registerValue(slave, quint16(address + 1))));
}

void ModbusRtuInstrument::setReadException(quint8 slave, std::optional<quint8> code)
{
    slaves_[slave].readException = code;
}

void ModbusRtuInstrument::setSlaveSilent(quint8 slave, bool silent)
{
    slaves_[slave].silent = silent;
}

qsizetype ModbusRtuInstrument::requestLength(const QByteArray& pending)
{
    // 0 means wait for more bytes; the function code is the second byte.
    if (pending.size() < 2)
        return 0;
    const quint8 function = quint8(pending.at(1));
    qsizetype length = 1;
    // Reads and single writes are 8 bytes: slave, function, two 16-bit fields and the CRC. A
    // multiple write adds its byte count at offset 6, so two registers make 9 + 4 = 13 bytes, and
    // its length is unknown until 7 bytes are in. Other functions keep length 1.
    if (function == ReadHoldingRegisters || function == ReadInputRegisters || function == WriteSingleRegister)
        length = 8;
    else if (function == WriteMultipleRegisters)
        length = pending.size() < 7 ? 0 : 9 + quint8(pending.at(6));
    if (length == 0 || pending.size() < length)
        return 0;
    // A byte that starts no sound frame is passed on alone, so the next frame is found.
    return length > 1 && crcMatches(pending.left(length)) ? length : 1;
}

QByteArray ModbusRtuInstrument::answer(const QByteArray& request)
{
    // Drops the single bytes that requestLength() passes on while it looks for a frame.
    if (request.size() < 8)
        return {};
    // Recorded before the slave is looked up, so frames for absent or silent slaves are listed
    // too.
    frames << request;
    const quint8 address = quint8(request.at(0));
    // contains() comes first because the indexing after it would create the slave.
    if (!slaves_.contains(address) || slaves_[address].silent)
        return {};
    QByteArray reply = served(address, slaves_[address], request);
    // The exclusive-or always changes the last CRC byte, so the check of this reply cannot match.
    if (badCheck && !reply.isEmpty())
        reply.back() = char(reply.back() ^ 0x55);
    return reply;
}

QByteArray ModbusRtuInstrument::served(quint8 address, Slave& slave, const QByteArray& request)
{
    const quint8 function = quint8(request.at(1));
    const quint16 start = registerAt(request, 2);
    if (function == WriteSingleRegister) {
        slave.registers[start] = registerAt(request, 4);
        // A single write is confirmed by echoing the request, CRC included.
        return request;
    }
    const quint16 count = registerAt(request, 4);
    if (function == WriteMultipleRegisters) {
        // The byte count must agree with both the register count and the frame size. More than 127
        // registers are refused, as twice that does not fit in one byte.
        if (request.size() < 9 || quint8(request.at(6)) != 2 * count || request.size() != 9 + 2 * count)
            return exception(address, function, 0x03);
        for (quint16 i = 0; i < count; ++i)
            slave.registers[quint16(start + i)] = registerAt(request, 7 + 2 * i);
        // The confirmation repeats slave, function, start and count under a new CRC.
        return withCrc(request.left(6));
    }
    // A slave's own code wins over the common one. Writes have returned by now, so only reads are
    // refused.
    if (const auto code = slave.readException ? slave.readException : readException)
        return exception(address, function, *code);
    QByteArray data;
    for (quint16 i = 0; i < count; ++i) {
        // One register that was never set refuses the whole read; no partial data is sent.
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

ModbusRtuSimulator::ModbusRtuSimulator() : PtySimulator(QByteArray())
{
    instrument_.addSlave(1);
}

ModbusRtuSimulator::~ModbusRtuSimulator()
{
    // answer() uses instrument_, which is gone by the time the base destructor runs.
    stop();
}

void ModbusRtuSimulator::setRegister(quint8 slave, quint16 address, quint16 value)
{
    update([&] { instrument_.setRegister(slave, address, value); });
}

quint16 ModbusRtuSimulator::registerValue(quint8 slave, quint16 address)
{
    quint16 value = 0;
    update([&] { value = instrument_.registerValue(slave, address); });
    return value;
}

void ModbusRtuSimulator::setFloat(quint8 slave, quint16 address, float value)
{
    update([&] { instrument_.setFloat(slave, address, value); });
}

void ModbusRtuSimulator::setInt32(quint8 slave, quint16 address, qint32 value)
{
    update([&] { instrument_.setInt32(slave, address, value); });
}

float ModbusRtuSimulator::floatValue(quint16 address)
{
    float value = 0;
    update([&] { value = instrument_.floatValue(1, address); });
    return value;
}

void ModbusRtuSimulator::setReadException(std::optional<quint8> code)
{
    update([&] { instrument_.readException = code; });
}

void ModbusRtuSimulator::setReadException(quint8 slave, std::optional<quint8> code)
{
    update([&] { instrument_.setReadException(slave, code); });
}

void ModbusRtuSimulator::setSlaveSilent(quint8 slave, bool silent)
{
    update([&] { instrument_.setSlaveSilent(slave, silent); });
}

QList<QByteArray> ModbusRtuSimulator::frames()
{
    QList<QByteArray> list;
    update([&] { list = instrument_.frames; });
    return list;
}

qsizetype ModbusRtuSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    return ModbusRtuInstrument::requestLength(pending);
}

QByteArray ModbusRtuSimulator::answer(const QByteArray& request)
{
    return instrument_.answer(request);
}
