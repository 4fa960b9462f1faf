#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Modbus/TCP frames: the seven-byte header (transaction, protocol 0, length of what
// follows it, unit) before the function code and its data, every field most
// significant byte first. Register values and singles are those of ModbusRtu.
namespace ModbusTcp {

constexpr int headerLength = 7;
// The longest frame the standard allows: a header and 253 bytes of function and data.
constexpr int maxFrameLength = 260;
// The network instruments' own transaction numbers: the characters "46" on every
// read and "47" on every write, so a reply tells which of the two it answers.
constexpr quint16 readTransaction = 0x3436;
constexpr quint16 writeTransaction = 0x3437;
// The unit these instruments answer, and the one tried when they stay silent.
constexpr quint8 defaultUnit = 1;
constexpr quint8 fallbackUnit = 255;

// A read of registers (functions 3 and 4): 12 bytes.
QByteArray readRequest(quint16 transaction, quint8 unit, quint8 function, quint16 start, quint16 count);
// Function 16 with as many registers as the data holds two-byte words.
QByteArray writeRequest(quint16 transaction, quint8 unit, quint16 start, const QByteArray& registerData);

quint16 transactionOf(const QByteArray& frame);

// The whole length of the frame whose first bytes are sofar, from the length field of
// its header: 0 while the header is incomplete, -1 when these bytes can start no frame
// (a protocol other than 0, a length outside 2 to 254).
int frameLength(const QByteArray& sofar);

// The whole length of the frame whose first bytes are sofar, judged byte by byte as they
// come: 0 while it cannot be told yet, -1 as soon as the bytes can begin no reply (a
// protocol other than 0, a length out of range, a function these instruments are not
// asked). Stray bytes before a frame are then dropped one at a time until a header fits;
// a frame of another transaction or unit, or whose length is wrong, is still cut where its
// header says, for its check to refuse.
int replyLength(const QByteArray& sofar);

// Cuts the complete frames off the front of buffer, leaving an incomplete one in it.
// Bytes that can start no frame leave nothing to resynchronise on: they are dropped
// with everything after them, and appended to dropped when one is given.
QList<QByteArray> takeFrames(QByteArray& buffer, QByteArray* dropped = nullptr);

// What a complete frame is to the request it may answer.
struct Reply {
    enum class Verdict {
        Accepted,       // the answer, whole and sound; data holds a read's register bytes
        Exception,      // the answer, saying the request failed; exceptionCode says why
        Refused,        // not a sound answer: header, unit, function, byte count or length wrong
        NotTheAnswer,   // a frame with another transaction number: the answer to another request
    };
    Verdict verdict = Verdict::Refused;
    QByteArray data;
    quint8 exceptionCode = 0;
};
Reply checkReply(const QByteArray& frame, const QByteArray& request);

}
