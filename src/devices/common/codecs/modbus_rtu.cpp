/*
 * Builds Modbus RTU requests, finds where reply frames begin and end in raw line bytes, and judges
 * what a frame is to its request. Nothing is kept between calls: the caller hands the request back
 * in, and the expected slave, function and length are read from its bytes. The length comes first,
 * from replyLength, then checkReply judges the frame cut to it. framesAtTick does both over
 * everything read at once, while answerFrameLength serves a reply that is still arriving.
 */
#include "devices/common/codecs/modbus_rtu.h"

#include <array>
#include <bit>

namespace ModbusRtu {

namespace {

quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    // Reading 0 past the end lets callers look at short frames without a size test, but the index
    // must not be negative.
    return i < bytes.size() ? quint8(bytes.at(i)) : 0;
}

bool isRead(quint8 function)
{
    return function == ReadHoldingRegisters || function == ReadInputRegisters;
}

bool isWrite(quint8 function)
{
    return function == WriteSingleRegister || function == WriteMultipleRegisters;
}

// Length of the answer a request asks for; 0 for a request this unit does not build.
int answerLength(const QByteArray& request)
{
    const quint8 function = byteAt(request, 1);
    // Slave, function, byte count and two CRC bytes make 5, plus two per register: a request for 2
    // registers is answered with 9 bytes.
    if (isRead(function))
        return 5 + 2 * registerAt(request, 4);
    return isWrite(function) ? 8 : 0;
}

// Whether the request's own bytes on the line cannot be its answer: every request but a
// single register write, which is answered with its own bytes.
bool echoIsNoAnswer(const QByteArray& request)
{
    // Comparing lengths is enough: a single write and its answer are both 8 bytes, a read's
    // request is 8 but its answer is odd, and a multiple write's request is longer than its 8-byte
    // answer.
    return !request.isEmpty() && answerLength(request) != request.size();
}

// The order of the value's bytes (0 most significant) on the wire.
std::array<int, 4> wirePositions(FloatOrder order)
{
    // Entry i names the value byte sent at place i. For the bits 0A0B0C0Dh, WordSwapped sends 0C
    // 0D 0A 0B and ReversedLowWordFirst sends 0D 0C 0A 0B.
    switch (order) {
    case FloatOrder::MostSignificantFirst:
        return {0, 1, 2, 3};
    case FloatOrder::LeastSignificantFirst:
        return {3, 2, 1, 0};
    case FloatOrder::WordSwapped:
        return {2, 3, 0, 1};
    case FloatOrder::ReversedLowWordFirst:
        return {3, 2, 0, 1};
    }
    return {0, 1, 2, 3};
}

}

quint16 crc16(const QByteArray& bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        // Without the cast a signed char of 80h or more would be sign-extended and disturb the
        // high byte of the CRC.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray withCrc(const QByteArray& frame)
{
    const quint16 crc = crc16(frame);
    QByteArray out = frame;
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

bool crcMatches(const QByteArray& frame)
{
    if (frame.size() < 3)
        return false;
    const quint16 crc = crc16(frame.chopped(2));
    return byteAt(frame, frame.size() - 2) == (crc & 0xFF) && byteAt(frame, frame.size() - 1) == (crc >> 8);
}

quint16 registerAt(const QByteArray& bytes, qsizetype at)
{
    return quint16(byteAt(bytes, at) << 8 | byteAt(bytes, at + 1));
}

QByteArray registerBytes(quint16 value)
{
    QByteArray bytes;
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
    return bytes;
}

qint16 signedRegister(const QByteArray& twoBytes)
{
    return qint16(registerAt(twoBytes, 0));
}

QByteArray readRegisters(quint8 slave, quint8 function, quint16 start, quint16 count)
{
    QByteArray frame;
    frame.append(char(slave));
    frame.append(char(function));
    frame += registerBytes(start) + registerBytes(count);
    return withCrc(frame);
}

QByteArray writeSingleRegister(quint8 slave, quint16 address, quint16 value)
{
    QByteArray frame;
    frame.append(char(slave));
    frame.append(char(WriteSingleRegister));
    frame += registerBytes(address) + registerBytes(value);
    return withCrc(frame);
}

QByteArray writeRegisters(quint8 slave, quint16 start, const QByteArray& registerData)
{
    QByteArray frame;
    frame.append(char(slave));
    frame.append(char(WriteMultipleRegisters));
    frame += registerBytes(start) + registerBytes(quint16(registerData.size() / 2));
    // The byte count has a single byte on the wire, so registerData must be whole registers and at
    // most 254 bytes.
    frame.append(char(registerData.size()));
    frame += registerData;
    return withCrc(frame);
}

QByteArray floatBytes(float value, FloatOrder order)
{
    const auto bits = std::bit_cast<quint32>(value);
    const std::array<int, 4> positions = wirePositions(order);
    QByteArray bytes(4, '\0');
    // Position 0 shifts by 24 and position 3 by 0; floatFromBytes uses the same table and shifts,
    // so the two undo each other for any order.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(bits >> (8 * (3 - positions[std::size_t(i)])));
    return bytes;
}

float floatFromBytes(const QByteArray& fourBytes, FloatOrder order)
{
    const std::array<int, 4> positions = wirePositions(order);
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= quint32(byteAt(fourBytes, i)) << (8 * (3 - positions[std::size_t(i)]));
    return std::bit_cast<float>(bits);
}

std::optional<float> floatAt(const QByteArray& bytes, qsizetype offset, FloatOrder order)
{
    if (offset < 0 || bytes.size() < offset + 4)
        return std::nullopt;
    return floatFromBytes(bytes.mid(offset, 4), order);
}

bool beginsFrame(const QByteArray& bytes)
{
    // Clearing the exception bit lets 83h pass as an exception to function 03h.
    const quint8 function = byteAt(bytes, 1) & ~ExceptionBit;
    return bytes.size() >= 2 && (isRead(function) || isWrite(function));
}

int replyLength(const QByteArray& sofar, const QByteArray& request)
{
    if (sofar.size() < 2)
        return 0;
    const quint8 function = byteAt(sofar, 1);
    if (function & ExceptionBit)
        return 5;
    // The third byte is the reply's own byte count, so the length stays unknown until it arrives;
    // a count of 4 gives 9.
    if (isRead(function))
        return sofar.size() < 3 ? 0 : 5 + byteAt(sofar, 2);
    if (isWrite(function))
        return 8;
    const int asked = answerLength(request);
    return asked > 0 ? asked : 5;
}

int answerFrameLength(const QByteArray& sofar, const QByteArray& request)
{
    if (sofar.isEmpty() || request.isEmpty())
        return replyLength(sofar, request);
    if (byteAt(sofar, 0) != byteAt(request, 0))
        return -1;
    if (sofar.size() < 2)
        return 0;
    if (!beginsFrame(sofar))
        return -1;
    // The request's echo, or what may still turn out to be one (a single register write is
    // answered with its own bytes: there the echo is the answer).
    if (echoIsNoAnswer(request) && request.startsWith(sofar))
        return sofar.size() == request.size() ? -int(request.size()) : 0;
    const int length = replyLength(sofar, request);
    // A frame of another function is dropped only once it is whole, so its tail is not taken for a
    // new head. After a read request, a late 8-byte write echo gives 0 up to its seventh byte,
    // then -8.
    if ((byteAt(sofar, 1) & ~ExceptionBit) != byteAt(request, 1))
        return length > 0 && sofar.size() >= length ? -length : 0;
    return length;
}

Reply checkReply(const QByteArray& reply, const QByteArray& request)
{
    const quint8 function = byteAt(request, 1);
    // The CRC is tested before the address and function, since those bytes mean nothing in a
    // garbled frame. Such a frame is therefore Refused, the default verdict, and not NotTheAnswer.
    if (!crcMatches(reply) || reply.size() < 5)
        return {};
    if (byteAt(reply, 0) != byteAt(request, 0) || (byteAt(reply, 1) & ~ExceptionBit) != function)
        return {Reply::Verdict::NotTheAnswer, {}};
    // Past the test above, a differing function byte can only be the exception bit.
    if (byteAt(reply, 1) != function || reply.size() != answerLength(request))
        return {};
    if (!isRead(function))
        return {Reply::Verdict::Accepted, {}};
    const int count = byteAt(reply, 2);
    // The length already fits the request; this makes the byte count inside the frame agree with
    // it too before the data is cut out.
    if (count != 2 * registerAt(request, 4))
        return {};
    return {Reply::Verdict::Accepted, reply.mid(3, count)};
}

std::optional<quint8> exceptionCode(const QByteArray& reply, const QByteArray& request)
{
    if (reply.size() != 5 || !crcMatches(reply) || byteAt(reply, 0) != byteAt(request, 0)
        || byteAt(reply, 1) != (byteAt(request, 1) | ExceptionBit))
        return std::nullopt;
    return byteAt(reply, 2);
}

bool answersRequest(const QByteArray& reply, const QByteArray& request)
{
    // The optional counts as true whenever it holds a code, even code 0.
    return checkReply(reply, request).verdict == Reply::Verdict::Accepted || exceptionCode(reply, request);
}

TickFrames framesAtTick(const QByteArray& bytes, const QByteArray& request, int longest)
{
    TickFrames frames;
    QByteArray rest = bytes;
    // Only bytes from the slave asked may begin its answer; the rest of it may follow.
    const auto mayBeginAnswer = [&](const QByteArray& head) { return request.isEmpty() || head.at(0) == request.at(0); };
    // Each pass either stops or takes at least one byte off rest, so the loop ends on any input.
    while (!rest.isEmpty()) {
        if (rest.size() < 2) {
            // A single byte cannot show its function yet; it counts as an unfinished frame only if
            // it could be the asked slave's address.
            frames.whole = !mayBeginAnswer(rest);
            break;
        }
        // The request's own echo is no answer, though it may read as the head of one.
        if (echoIsNoAnswer(request) && rest.startsWith(request)) {
            rest = rest.mid(request.size());
            continue;
        }
        const int length = replyLength(rest, request);
        // Bytes that cannot begin a frame are line noise, not a garbled answer: passed over
        // a byte at a time up to what may be one.
        if (!beginsFrame(rest) || length > longest) {
            rest = rest.mid(1);
            continue;
        }
        // An unfinished frame ends the scan only when it may be the awaited answer. One that
        // starts with another address is stepped through by a byte, because the real answer may
        // begin inside it.
        if (length == 0 || rest.size() < length) {
            if (mayBeginAnswer(rest)) {
                frames.whole = false;
                break;
            }
            rest = rest.mid(1);
            continue;
        }
        const QByteArray frame = rest.left(length);
        // A Refused frame raises answered but not sound, so a garbled copy followed by a good one
        // leaves answered at 2 and sound at 1, with firstAnswer and firstSound holding different
        // frames.
        const Reply checked = checkReply(frame, request);
        // A refused frame (garbled, or the instrument's exception) answers a copy.
        if (checked.verdict != Reply::Verdict::NotTheAnswer && frames.answered++ == 0)
            frames.firstAnswer = frame;
        if (checked.verdict == Reply::Verdict::Accepted) {
            if (frames.sound++ == 0)
                frames.firstSound = frame;
            frames.lastSound = frame;
        }
        rest = rest.mid(length);
    }
    return frames;
}

}
