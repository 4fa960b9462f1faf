/*
 * Builds Modbus/TCP requests, finds where frames end in a stream of bytes, and judges a frame
 * against the request it may answer. Both builders put function and data together and let framed()
 * add the header. On the way back a reader measures or cuts a frame by its length field, and
 * checkReply() then compares it with the request bytes, which the caller therefore keeps until the
 * answer is in. Nothing is stored between calls.
 */
#include "devices/common/codecs/modbus_tcp.h"

#include "devices/common/codecs/modbus_rtu.h"

#include <algorithm>

namespace ModbusTcp {

namespace {

// An index past the end reads as 0, so a short array gives a value that fails the later
// comparisons instead of an access out of bounds.
quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    return i < bytes.size() ? quint8(bytes.at(i)) : 0;
}

// The header for a unit and the function code with its data.
QByteArray framed(quint16 transaction, quint8 unit, const QByteArray& pdu)
{
    // The length field counts the unit byte too, hence the + 1: a read has 5 bytes of function and
    // data, so the field says 6 and the whole frame is 12 bytes.
    QByteArray frame = ModbusRtu::registerBytes(transaction) + ModbusRtu::registerBytes(0)
                       + ModbusRtu::registerBytes(quint16(pdu.size() + 1));
    frame.append(char(unit));
    return frame + pdu;
}

constexpr qsizetype unitAt = 6;
constexpr qsizetype functionAt = 7;

}

QByteArray readRequest(quint16 transaction, quint8 unit, quint8 function, quint16 start, quint16 count)
{
    QByteArray pdu(1, char(function));
    pdu += ModbusRtu::registerBytes(start) + ModbusRtu::registerBytes(count);
    return framed(transaction, unit, pdu);
}

QByteArray writeRequest(quint16 transaction, quint8 unit, quint16 start, const QByteArray& registerData)
{
    QByteArray pdu(1, char(ModbusRtu::WriteMultipleRegisters));
    pdu += ModbusRtu::registerBytes(start) + ModbusRtu::registerBytes(quint16(registerData.size() / 2));
    // The byte count has a single byte to fit in, and nothing here checks it. Within
    // maxFrameLength the caller can pass at most 246 bytes, 123 registers.
    pdu.append(char(registerData.size()));
    return framed(transaction, unit, pdu + registerData);
}

quint16 transactionOf(const QByteArray& frame)
{
    return ModbusRtu::registerAt(frame, 0);
}

int frameLength(const QByteArray& sofar)
{
    if (sofar.size() < 6)
        return 0;
    // The length counts from the unit byte on, so 2 (unit and function) is the least. A reply
    // carrying two registers says 7 and is 13 bytes long.
    const int length = ModbusRtu::registerAt(sofar, 4);
    if (ModbusRtu::registerAt(sofar, 2) != 0 || length < 2 || length > maxFrameLength - 6)
        return -1;
    return 6 + length;
}

int replyLength(const QByteArray& sofar)
{
    const qsizetype n = sofar.size();
    const auto at = [&](qsizetype i) { return byteAt(sofar, i); };
    // The protocol number and the high byte of the length are 0 in every frame, a byte text
    // never holds.
    for (qsizetype i = 2; i < std::min<qsizetype>(n, 5); ++i)
        if (at(i) != 0)
            return -1;
    if (n < 6)
        return 0;
    const int length = at(5);
    if (length < 2 || length > maxFrameLength - 6)
        return -1;
    if (n < 8)
        return 0;
    // An exception reply carries the function asked with one bit added; masking it lets such a
    // reply pass as its function.
    const quint8 function = at(functionAt) & ~ModbusRtu::ExceptionBit;
    if (function != ModbusRtu::ReadHoldingRegisters && function != ModbusRtu::ReadInputRegisters
        && function != ModbusRtu::WriteMultipleRegisters)
        return -1;
    return 6 + length;
}

QList<QByteArray> takeFrames(QByteArray& buffer, QByteArray* dropped)
{
    QList<QByteArray> frames;
    for (;;) {
        const int length = frameLength(buffer);
        if (length < 0) {
            if (dropped)
                *dropped += buffer;
            buffer.clear();
            return frames;
        }
        if (length == 0 || buffer.size() < length)
            return frames;
        frames << buffer.left(length);
        buffer.remove(0, length);
    }
}

Reply checkReply(const QByteArray& frame, const QByteArray& request)
{
    // An empty frame has length 0 by both measures, so only the second test refuses it.
    if (frameLength(frame) != frame.size() || frame.size() < headerLength + 2)
        return {};
    // Compared before unit and function, so a late answer to another request is told apart from a
    // damaged one.
    if (transactionOf(frame) != transactionOf(request))
        return {Reply::Verdict::NotTheAnswer, {}, 0};
    const quint8 function = byteAt(request, functionAt);
    const quint8 answered = byteAt(frame, functionAt);
    if (byteAt(frame, unitAt) != byteAt(request, unitAt) || (answered & ~ModbusRtu::ExceptionBit) != function)
        return {};
    if (answered & ModbusRtu::ExceptionBit) {
        if (frame.size() != headerLength + 2)
            return {};
        return {Reply::Verdict::Exception, {}, byteAt(frame, headerLength + 1)};
    }
    if (function == ModbusRtu::WriteMultipleRegisters) {
        // The answer repeats the start register and the count.
        if (frame.size() != headerLength + 5 || frame.mid(8, 4) != request.mid(8, 4))
            return {};
        return {Reply::Verdict::Accepted, {}, 0};
    }
    if (function != ModbusRtu::ReadHoldingRegisters && function != ModbusRtu::ReadInputRegisters)
        return {};
    const int count = byteAt(frame, 8);
    // A read of 10 registers must come back with count 20 in a frame of 29 bytes.
    if (count != 2 * ModbusRtu::registerAt(request, 10) || frame.size() != headerLength + 2 + count)
        return {};
    return {Reply::Verdict::Accepted, frame.mid(9, count), 0};
}

}
