#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Modbus RTU frames: slave address, function code, data, and the CRC-16/MODBUS
// sent low byte first. Registers travel most significant byte first.
namespace ModbusRtu {

constexpr quint8 ReadHoldingRegisters = 0x03;
constexpr quint8 ReadInputRegisters = 0x04;
constexpr quint8 WriteSingleRegister = 0x06;
constexpr quint8 WriteMultipleRegisters = 0x10;
constexpr quint8 ExceptionBit = 0x80;

// An answer that comes later than this after its request was given up on (or, for a
// request sent twice, after it went out) is taken for none: until then it may still come,
// so the next request waits.
constexpr int lateAnswerLimitMs = 3000;

// CRC-16/MODBUS: from FFFFh, each byte XORed into the low bits, then eight right
// shifts, XORing A001h whenever a 1 is shifted out; no final XOR.
quint16 crc16(const QByteArray& bytes);
// The frame with its CRC appended, low byte first.
QByteArray withCrc(const QByteArray& frame);
// The last two bytes are the CRC of the bytes before them.
bool crcMatches(const QByteArray& frame);

// Requests, each with its CRC.
QByteArray readRegisters(quint8 slave, quint8 function, quint16 start, quint16 count);
QByteArray writeSingleRegister(quint8 slave, quint16 address, quint16 value);
// Function 16: as many registers as the data holds two-byte words.
QByteArray writeRegisters(quint8 slave, quint16 start, const QByteArray& registerData);

QByteArray registerBytes(quint16 value);
// The register in bytes at and at + 1, high byte first; bytes past the end read as 0.
quint16 registerAt(const QByteArray& bytes, qsizetype at);
// A register read as a two's-complement number.
qint16 signedRegister(const QByteArray& twoBytes);

// How the four bytes of an IEEE 754 single lie in an instrument's registers.
enum class FloatOrder {
    MostSignificantFirst,    // high word at the lower address, each word high byte first
    LeastSignificantFirst,   // the four bytes reversed
    WordSwapped,             // low word at the lower address, each word high byte first
    ReversedLowWordFirst,    // low word at the lower address low byte first, then the high word high byte first
};
QByteArray floatBytes(float value, FloatOrder order = FloatOrder::MostSignificantFirst);
float floatFromBytes(const QByteArray& fourBytes, FloatOrder order = FloatOrder::MostSignificantFirst);
// The single whose four bytes start at `offset`; none when the bytes end before it.
std::optional<float> floatAt(const QByteArray& bytes, qsizetype offset,
                             FloatOrder order = FloatOrder::MostSignificantFirst);

// Whether these bytes may begin a frame of the functions this unit speaks (a read, a write,
// an exception to either); anything else at their head is line noise.
bool beginsFrame(const QByteArray& bytes);
// The whole length of the reply whose first bytes have arrived, judged from its own
// function code (an exception, a read with its byte count, a write's echo) or else
// from the request it answers; 0 while that cannot be told yet.
int replyLength(const QByteArray& sofar, const QByteArray& request);

// The same for a reply cut out of the line byte by byte: the length of the frame whose first
// bytes have arrived, 0 while that cannot be told yet, or -n when the first n bytes answer
// nothing and are to be dropped: a byte that cannot begin a frame of the slave asked (line
// noise, the tail of a frame cut short), the request's own echo, a whole frame of another
// function (a write's late echo).
int answerFrameLength(const QByteArray& sofar, const QByteArray& request);

// What a complete reply is to the request it was read after.
struct Reply {
    enum class Verdict {
        Accepted,       // the answer, whole and sound; data holds a read's register bytes
        Refused,        // the answer, but an exception, a wrong count or a bad CRC
        NotTheAnswer,   // a sound frame of another slave or function (a late echo)
    };
    Verdict verdict = Verdict::Refused;
    QByteArray data;
};
Reply checkReply(const QByteArray& reply, const QByteArray& request);
// The code of a sound exception reply from the slave asked, to the function asked;
// none for any other frame.
std::optional<quint8> exceptionCode(const QByteArray& reply, const QByteArray& request);
// Whether a complete reply answers the request: its sound answer, or the slave's sound
// exception to it. A frame that fails its checks, or answers something else, does not:
// the request is still awaited.
bool answersRequest(const QByteArray& reply, const QByteArray& request);

// What everything read at a poll tick holds for the request it answers: the frames in turn,
// each as long as its own function code or the request says. Bytes that cannot begin a frame
// (line noise) and the request's own echo are passed over; a frame that answers something else
// (a write's late echo, another slave) is counted as no answer.
struct TickFrames {
    int sound = 0;                          // sound answers, one per copy of the request
    std::optional<QByteArray> firstSound;   // the first of them
    std::optional<QByteArray> lastSound;    // the last of them
    std::optional<QByteArray> firstAnswer;  // the first frame that answers the request, sound or not
    int answered = 0;                       // frames that answer the request, sound or not
    bool whole = true;                      // no frame's tail still to come
    // Only whole frames that answer something else, or none: the answer is still awaited.
    bool othersOnly() const { return answered == 0 && whole; }
};
// `longest`: a frame said to be longer is taken for noise.
TickFrames framesAtTick(const QByteArray& bytes, const QByteArray& request, int longest);

}
