#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// HART field devices through a HART modem, as primary master: command 0 in a short
// frame asks for the identity, commands 1 (primary variable and its unit) and 2 (loop
// current) go in long frames to the address the identity gives. A frame is preambles
// (FF), delimiter, address, command, byte count, data and the longitudinal parity
// (exclusive-or from the delimiter on). Numbers are IEEE singles, most significant
// byte first.
namespace HartProtocol {

constexpr quint8 Preamble = 0xFF;
constexpr quint8 ShortRequest = 0x02;    // master to slave, one address byte
constexpr quint8 LongRequest = 0x82;     // master to slave, five address bytes
constexpr quint8 ShortResponse = 0x06;
constexpr quint8 LongResponse = 0x86;
constexpr int commandZeroPreambles = 15;
constexpr int defaultPreambles = 5;
// A reply shorter than this (preambles included) is refused.
constexpr int minimumReplyBytes = 20;

enum Command : quint8 {
    ReadIdentity = 0,
    ReadPrimaryVariable = 1,
    ReadLoopCurrent = 2,
};

quint8 parity(const QByteArray& bytes);

// FF x15 02 80 00 00 82: primary master, polling address 0.
QByteArray commandZeroFrame();
// The five address bytes as the identity gives them: manufacturer identification,
// device type and the three bytes of the device identification. The first is sent as
// it is, with no master bit added.
QByteArray longFrame(int preambles, const QByteArray& address, quint8 command);

struct Frame {
    enum class Verdict {
        Accepted,
        TooShort,       // fewer bytes than the frame needs, or than minimumReplyBytes
        NoFrame,        // no response delimiter after the preambles
        BadParity,
        BadByteCount,   // the byte count leaves no room for what the command returns
        OtherCommand,   // a sound frame answering another command
    };
    Verdict verdict = Verdict::NoFrame;
    quint8 command = 0;
    QByteArray status;   // the two status bytes
    QByteArray data;     // the data after the status bytes
};
// The length of the reply that begins with `sofar`, up to and with its parity byte, once
// its byte count has come; 0 while that cannot be told. A byte after the preambles that
// starts no response frame ends the reply there, so noise is judged (and refused) at once.
int replyLength(const QByteArray& sofar);
// The frame in a reply read whole (its preambles, and any bytes after the parity,
// ignored). Short or long by the delimiter; parity, byte count and command checked.
Frame parseFrame(const QByteArray& reply, quint8 command);
// As parseFrame, for the long-frame replies the window reads, which must also hold
// minimumReplyBytes and the data the command returns (5 bytes for command 1, 4 for 2).
Frame parseReply(const QByteArray& reply, quint8 command);

struct Identity {
    QByteArray address;   // 5 bytes for the long frames
    int preambles = defaultPreambles;
};
// From a sound command 0 reply whose data starts with 254.
std::optional<Identity> parseIdentity(const QByteArray& reply);

struct PrimaryVariable {
    quint8 unitCode = 0;   // data byte 0
    float value = 0;       // data bytes 1 to 4
};
std::optional<PrimaryVariable> primaryVariable(const Frame& frame);
// Data bytes 0 to 3 of a command 2 reply, in milliamperes.
std::optional<float> loopCurrent(const Frame& frame);

// The units text of an engineering-unit code; a code not in the table as its number.
QString unitText(int code);

}
