#include "sim/bisynch_modbus_models.h"

#include "devices/common/ei_bisynch.h"
#include "devices/common/modbus_rtu.h"

// ---------------------------------------------------------------- EI-Bisynch

QByteArray EiBisynchInstrument::reply(const QByteArray& mnemonic, const QByteArray& value)
{
    const QByteArray checked = mnemonic + value + EiBisynch::Etx;
    return EiBisynch::Stx + checked + EiBisynch::bcc(checked);
}

qsizetype EiBisynchInstrument::requestLength(const QByteArray& pending) const
{
    using namespace EiBisynch;
    if (pending.isEmpty())
        return 0;
    // Bytes before a frame start are passed on as one request that gets no answer.
    if (pending.at(0) != Eot) {
        const qsizetype next = pending.indexOf(Eot);
        return next < 0 ? pending.size() : next;
    }
    if (pending.size() > 5 && pending.at(5) == Stx) {
        const qsizetype etx = pending.indexOf(Etx, 6);
        return etx < 0 || etx + 1 >= pending.size() ? 0 : etx + 2;
    }
    if (pending.size() < 8)
        return 0;
    return pending.at(7) == Enq ? 8 : 1;
}

QByteArray EiBisynchInstrument::answer(const QByteArray& request)
{
    using namespace EiBisynch;
    if (!request.startsWith(Eot + QByteArray(defaultAddress)))
        return {};
    if (request.size() == 8) {
        const QByteArray mnemonic = request.mid(5, 2);
        polls << mnemonic;
        const QByteArray owed = ackOwed_ ? QByteArray(1, Ack) : QByteArray();
        ackOwed_ = false;
        if (mnemonic == "PV")
            return owed + reply(mnemonic, processValue);
        if (mnemonic == "SL")
            return owed + reply(mnemonic, setpoint);
        return owed;
    }
    if (request.mid(6, 2) != "SL" || bcc(request.mid(6, request.size() - 7)) != request.back())
        return QByteArray(1, Nak);
    const QByteArray value = request.mid(8, request.size() - 10);
    writes << value;
    switch (writeAnswer) {
    case WriteAnswer::Ack:
        setpoint = value;
        return QByteArray(1, Ack);
    case WriteAnswer::Nak:
        return QByteArray(1, Nak);
    case WriteAnswer::None:
        return {};
    case WriteAnswer::LateAck:
        setpoint = value;
        ackOwed_ = true;
        return {};
    }
    return {};
}

// ---------------------------------------------------------------- Modbus RTU

namespace {

quint16 wordAt(const QByteArray& bytes, qsizetype i)
{
    return quint16(quint8(bytes.at(i)) << 8 | quint8(bytes.at(i + 1)));
}

QByteArray exception(quint8 function, quint8 code)
{
    QByteArray frame;
    frame.append(char(1));
    frame.append(char(function | ModbusRtu::ExceptionBit));
    frame.append(char(code));
    return ModbusRtu::withCrc(frame);
}

}

void ModbusRtuInstrument::setFloat(quint16 address, float value)
{
    const QByteArray bytes = ModbusRtu::floatBytes(value);
    registers[address] = wordAt(bytes, 0);
    registers[quint16(address + 1)] = wordAt(bytes, 2);
}

float ModbusRtuInstrument::floatValue(quint16 address) const
{
    return ModbusRtu::floatFromBytes(ModbusRtu::registerBytes(registers.value(address))
                                     + ModbusRtu::registerBytes(registers.value(quint16(address + 1))));
}

qsizetype ModbusRtuInstrument::requestLength(const QByteArray& pending) const
{
    using namespace ModbusRtu;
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

QByteArray ModbusRtuInstrument::answer(const QByteArray& request)
{
    using namespace ModbusRtu;
    if (request.size() < 8 || request.at(0) != 1)
        return {};
    frames << request;
    const quint8 function = quint8(request.at(1));
    const quint16 start = wordAt(request, 2);
    if (function == WriteSingleRegister) {
        registers[start] = wordAt(request, 4);
        return request;
    }
    const quint16 count = wordAt(request, 4);
    if (function == WriteMultipleRegisters) {
        for (quint16 i = 0; i < count; ++i)
            registers[quint16(start + i)] = wordAt(request, 7 + 2 * i);
        return withCrc(request.left(6));
    }
    if (readException)
        return exception(function, *readException);
    QByteArray data;
    for (quint16 i = 0; i < count; ++i) {
        if (!registers.contains(quint16(start + i)))
            return exception(function, 0x02);
        data += registerBytes(registers.value(quint16(start + i)));
    }
    QByteArray frame;
    frame.append(char(1));
    frame.append(char(function));
    frame.append(char(data.size()));
    return withCrc(frame + data);
}
