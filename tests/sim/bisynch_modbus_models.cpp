/*
 * Models the instrument side of two serial protocols, EI-Bisynch and Modbus RTU, and a block that
 * can speak either. Each model works in two steps: requestLength measures the request at the front
 * of the pending bytes, where 0 means wait for more, and answer takes one such request and returns
 * the reply, empty for silence. The block keeps a store for each protocol, sets its values in both
 * and passes requests to the one selected.
 */
#include "sim/bisynch_modbus_models.h"

#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/codecs/modbus_rtu.h"

// ---------------------------------------------------------------- EI-Bisynch

void EiBisynchInstrument::setValue(const QByteArray& address, const QByteArray& mnemonic, const QByteArray& value)
{
    // Setting a value also makes the address known; answer stays silent for addresses without an
    // entry here.
    values_[address][mnemonic] = value;
}

QByteArray EiBisynchInstrument::value(const QByteArray& address, const QByteArray& mnemonic) const
{
    return values_.value(address).value(mnemonic);
}

QByteArray EiBisynchInstrument::reply(const QByteArray& mnemonic, const QByteArray& value)
{
    // The check byte covers the mnemonic, the value and ETX, but not the leading STX.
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
    // STX after EOT and the four address characters marks a write. It ends one byte past ETX, with
    // the check byte: for "SL25.00" ETX is at 13 and the check at 14, so the length is 15.
    if (pending.size() > 5 && pending.at(5) == Stx) {
        const qsizetype etx = pending.indexOf(Etx, 6);
        return etx < 0 || etx + 1 >= pending.size() ? 0 : etx + 2;
    }
    if (pending.size() < 8)
        return 0;
    // A poll is EOT, address, two-character mnemonic and ENQ, 8 bytes in all. Otherwise only the
    // EOT is passed on, and the search resumes at the next EOT.
    return pending.at(7) == Enq ? 8 : 1;
}

QByteArray EiBisynchInstrument::answer(const QByteArray& request)
{
    using namespace EiBisynch;
    const QByteArray address = request.mid(1, 4);
    if (request.size() < 8 || request.at(0) != Eot || !values_.contains(address))
        return {};
    QMap<QByteArray, QByteArray>& values = values_[address];
    if (request.size() == 8) {
        const QByteArray mnemonic = request.mid(5, 2);
        // Noted before the silence check, so a test can see polls that got no answer.
        polls << address + mnemonic;
        if (silentAddresses.contains(address))
            return {};
        // An acknowledgement held back by LateAck goes out once, ahead of the reply to the next
        // poll that is answered.
        const QByteArray owed = ackOwed_ ? QByteArray(1, Ack) : QByteArray();
        ackOwed_ = false;
        if (!values.contains(mnemonic))
            return owed;
        QByteArray frame = reply(mnemonic, values.value(mnemonic));
        // XOR with a non-zero value changes the byte whatever it was, so the check is sure to be
        // wrong.
        if (badCheck)
            frame.back() = char(frame.back() ^ 0x55);
        return owed + frame;
    }
    const QByteArray mnemonic = request.mid(6, 2);
    // The check runs from the mnemonic through ETX: bytes 6 to 13 of a 15-byte write.
    if (!writable.contains(mnemonic) || bcc(request.mid(6, request.size() - 7)) != request.back())
        return QByteArray(1, Nak);
    const QByteArray value = request.mid(8, request.size() - 10);
    // Recorded before the answer is chosen, so writes also lists values that are then refused or
    // ignored and never stored.
    writes << value;
    switch (writeAnswer) {
    case WriteAnswer::Ack:
        values[mnemonic] = value;
        return QByteArray(1, Ack);
    case WriteAnswer::Nak:
        return QByteArray(1, Nak);
    case WriteAnswer::None:
        return {};
    case WriteAnswer::LateAck:
        values[mnemonic] = value;
        ackOwed_ = true;
        return {};
    case WriteAnswer::Text:
        values[mnemonic] = value;
        return writeAnswerText;
    }
    return {};
}

// ---------------------------------------------------------------- Modbus RTU

namespace {

QByteArray exception(quint8 slave, quint8 function, quint8 code)
{
    QByteArray frame;
    frame.append(char(slave));
    frame.append(char(function | ModbusRtu::ExceptionBit));
    frame.append(char(code));
    return ModbusRtu::withCrc(frame);
}

}

void ModbusRtuInstrument::addSlave(quint8 slave)
{
    // Indexing creates the slave with no registers; it then answers reads with an exception
    // instead of staying silent.
    slaves_[slave];
}

void ModbusRtuInstrument::setRegister(quint8 slave, quint16 address, quint16 value)
{
    slaves_[slave].registers[address] = value;
}

quint16 ModbusRtuInstrument::registerValue(quint8 slave, quint16 address) const
{
    return slaves_.value(slave).registers.value(address);
}

void ModbusRtuInstrument::setFloat(quint8 slave, quint16 address, float value)
{
    // The first two bytes go to the given address and the last two to the next one; floatValue
    // joins them in the same order.
    const QByteArray bytes = ModbusRtu::floatBytes(value);
    setRegister(slave, address, ModbusRtu::registerAt(bytes, 0));
    setRegister(slave, quint16(address + 1), ModbusRtu::registerAt(bytes, 2));
}

void ModbusRtuInstrument::setInt32(quint8 slave, quint16 address, qint32 value)
{
    // High word first: 70000 is stored as 1 and 4464. Going through quint32 keeps the bit pattern
    // of negative values.
    setRegister(slave, address, quint16(quint32(value) >> 16));
    setRegister(slave, quint16(address + 1), quint16(quint32(value) & 0xFFFF));
}

float ModbusRtuInstrument::floatValue(quint8 slave, quint16 address) const
{
    return ModbusRtu::floatFromBytes(ModbusRtu::registerBytes(registerValue(slave, address))
                                     + ModbusRtu::registerBytes(registerValue(slave, quint16(address + 1))));
}

void ModbusRtuInstrument::setReadException(quint8 slave, std::optional<quint8> code)
{
    // An empty code removes the slave's own exception, and reads fall back to the one set for the
    // whole model.
    slaves_[slave].readException = code;
}

void ModbusRtuInstrument::setSlaveSilent(quint8 slave, bool silent)
{
    slaves_[slave].silent = silent;
}

qsizetype ModbusRtuInstrument::requestLength(const QByteArray& pending) const
{
    using namespace ModbusRtu;
    if (pending.size() < 2)
        return 0;
    const quint8 function = quint8(pending.at(1));
    // An unknown function keeps length 1 and is skipped byte by byte. A multiple write has 9 fixed
    // bytes plus the data size given in byte 6, so two registers make 13.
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
    if (request.size() < 8)
        return {};
    // Requests to unknown or silent slaves are recorded too; stray bytes are not.
    frames << request;
    const quint8 address = quint8(request.at(0));
    if (!slaves_.contains(address) || slaves_[address].silent)
        return {};
    QByteArray reply = served(address, slaves_[address], request);
    if (badCheck && !reply.isEmpty())
        reply.back() = char(reply.back() ^ 0x55);
    return reply;
}

QByteArray ModbusRtuInstrument::served(quint8 address, Slave& slave, const QByteArray& request)
{
    using namespace ModbusRtu;
    const quint8 function = quint8(request.at(1));
    const quint16 start = registerAt(request, 2);
    if (function == WriteSingleRegister) {
        slave.registers[start] = registerAt(request, 4);
        return request;
    }
    const quint16 count = registerAt(request, 4);
    if (function == WriteMultipleRegisters) {
        // The register count, the byte count and the real frame size must agree before anything is
        // stored.
        if (request.size() < 9 || quint8(request.at(6)) != 2 * count || request.size() != 9 + 2 * count)
            return exception(address, function, 0x03);
        for (quint16 i = 0; i < count; ++i)
            slave.registers[quint16(start + i)] = registerAt(request, 7 + 2 * i);
        // The reply repeats slave, function, start and count, with a new CRC.
        return withCrc(request.left(6));
    }
    // Reached only by reads, as both kinds of write have returned by now. The slave's own code
    // wins over the common one.
    if (const auto code = slave.readException ? slave.readException : readException)
        return exception(address, function, *code);
    QByteArray data;
    for (quint16 i = 0; i < count; ++i) {
        // One absent register refuses the whole read; no partial data is sent.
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

// ---------------------------------------------------------------- Dravenor block

namespace {

QByteArray valueText(double value)
{
    return QByteArray::number(value, 'f', 2);
}

}

DravenorBlockInstrument::DravenorBlockInstrument()
{
    setController(25, 23.5);
    setIndicator(23.4);
    // Gives the indicator a setpoint register, so a Modbus read that includes it is answered and
    // not refused.
    modbus.setFloat(indicatorUnit, setpointRegister, 0);
}

void DravenorBlockInstrument::setController(double setpoint, double processValue)
{
    // Both stores get the value, so the protocol can be switched without setting it again. Bisynch
    // holds text with two decimals, 23.5 as "23.50", and Modbus a float.
    bisynch.setValue(controller, "SL", valueText(setpoint));
    bisynch.setValue(controller, "PV", valueText(processValue));
    modbus.setFloat(controllerUnit, setpointRegister, float(setpoint));
    modbus.setFloat(controllerUnit, processValueRegister, float(processValue));
}

void DravenorBlockInstrument::setIndicator(double processValue)
{
    bisynch.setValue(indicator, "PV", valueText(processValue));
    modbus.setFloat(indicatorUnit, processValueRegister, float(processValue));
}

qsizetype DravenorBlockInstrument::requestLength(const QByteArray& pending) const
{
    switch (protocol) {
    case Protocol::EiBisynch:
        return bisynch.requestLength(pending);
    case Protocol::ModbusRtu:
        return modbus.requestLength(pending);
    case Protocol::None:
        break;
    }
    // With no protocol, everything pending is taken as one request, which answer then leaves
    // unanswered.
    return pending.size();
}

QByteArray DravenorBlockInstrument::answer(const QByteArray& request)
{
    switch (protocol) {
    case Protocol::EiBisynch:
        return bisynch.answer(request);
    case Protocol::ModbusRtu:
        return modbus.answer(request);
    case Protocol::None:
        break;
    }
    return {};
}
