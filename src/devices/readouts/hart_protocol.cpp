/*
 * Builds HART request frames and takes replies apart, keeping no state between calls. The reply to
 * commandZeroFrame goes through parseIdentity, whose address and preamble count are what longFrame
 * needs for later requests. While bytes arrive, replyLength tells where the reply ends; parseReply
 * then checks the whole of it, and primaryVariable or loopCurrent takes the number from the
 * resulting Frame. Both of these give nothing for a frame that was not accepted.
 */
#include "devices/readouts/hart_protocol.h"

#include "devices/common/codecs/modbus_rtu.h"

#include <QMap>

namespace HartProtocol {

namespace {

// QByteArray holds plain char, which may be signed: without the conversion FF could read as -1 and
// never equal Preamble.
quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    return quint8(bytes.at(i));
}

}

// The preambles must be left out of the bytes passed in. For command 0 the body 02 80 00 00 gives
// 02 xor 80 = 82.
quint8 parity(const QByteArray& bytes)
{
    quint8 sum = 0;
    for (char byte : bytes)
        sum ^= quint8(byte);
    return sum;
}

QByteArray commandZeroFrame()
{
    QByteArray body;
    body.append(char(ShortRequest)).append(char(0x80)).append(char(ReadIdentity)).append(char(0));
    return QByteArray(commandZeroPreambles, char(Preamble)) + body + char(parity(body));
}

QByteArray longFrame(int preambles, const QByteArray& address, quint8 command)
{
    QByteArray body;
    body.append(char(LongRequest));
    // The address is cut or zero-filled to exactly five bytes, since the receiver finds the
    // command by its position.
    body += address.left(5).leftJustified(5, '\0');
    // The zero is the byte count: these requests carry no data.
    body.append(char(command)).append(char(0));
    return QByteArray(std::max(preambles, 0), char(Preamble)) + body + char(parity(body));
}

int replyLength(const QByteArray& sofar)
{
    qsizetype start = 0;
    while (start < sofar.size() && byteAt(sofar, start) == Preamble)
        ++start;
    if (start >= sofar.size())
        return 0;
    const quint8 delimiter = byteAt(sofar, start);
    if (delimiter != ShortResponse && delimiter != LongResponse)
        return int(start + 1);
    // The count follows the delimiter, the address (five bytes or one) and the command, so it lies
    // 7 or 3 bytes after the delimiter.
    const qsizetype countAt = start + (delimiter == LongResponse ? 7 : 3);
    if (countAt >= sofar.size())
        return 0;
    // The 2 covers the count byte itself and the parity. Five preambles and a long reply with
    // count 7 put the count at index 12 and give 12 + 2 + 7 = 21 bytes.
    return int(countAt + 2 + byteAt(sofar, countAt));
}

Frame parseFrame(const QByteArray& reply, quint8 command)
{
    Frame frame;
    qsizetype start = 0;
    while (start < reply.size() && byteAt(reply, start) == Preamble)
        ++start;
    if (start >= reply.size()) {
        frame.verdict = Frame::Verdict::TooShort;
        return frame;
    }
    const quint8 delimiter = byteAt(reply, start);
    // The verdict is still the default, NoFrame.
    if (delimiter != ShortResponse && delimiter != LongResponse)
        return frame;
    const qsizetype commandAt = start + 1 + (delimiter == LongResponse ? 5 : 1);
    if (commandAt + 1 >= reply.size()) {
        frame.verdict = Frame::Verdict::TooShort;
        return frame;
    }
    const int count = byteAt(reply, commandAt + 1);
    // The count includes the two status bytes. This index is one less than the length replyLength
    // gives for the same frame, so the two must be changed together.
    const qsizetype parityAt = commandAt + 2 + count;
    if (parityAt >= reply.size()) {
        frame.verdict = Frame::Verdict::TooShort;
        return frame;
    }
    // Parity comes before the count and command checks, so that a damaged byte is reported as such
    // and not as another command.
    if (parity(reply.mid(start, parityAt - start)) != byteAt(reply, parityAt)) {
        frame.verdict = Frame::Verdict::BadParity;
        return frame;
    }
    // Fewer than two bytes cannot hold the status, and count - 2 below would turn negative.
    if (count < 2) {
        frame.verdict = Frame::Verdict::BadByteCount;
        return frame;
    }
    frame.command = byteAt(reply, commandAt);
    if (frame.command != command) {
        frame.verdict = Frame::Verdict::OtherCommand;
        return frame;
    }
    frame.verdict = Frame::Verdict::Accepted;
    frame.status = reply.mid(commandAt + 2, 2);
    frame.data = reply.mid(commandAt + 4, count - 2);
    return frame;
}

Frame parseReply(const QByteArray& reply, quint8 command)
{
    if (reply.size() < minimumReplyBytes) {
        Frame frame;
        frame.verdict = Frame::Verdict::TooShort;
        return frame;
    }
    Frame frame = parseFrame(reply, command);
    // Command 1 returns a unit byte and a four-byte number, command 2 the number alone. With five
    // preambles a command 2 reply is 5 + 8 + 2 + 4 + 1 = 20 bytes, just the minimum.
    const int needed = command == ReadPrimaryVariable ? 5 : command == ReadLoopCurrent ? 4 : 0;
    if (frame.verdict == Frame::Verdict::Accepted && frame.data.size() < needed)
        frame.verdict = Frame::Verdict::BadByteCount;
    return frame;
}

std::optional<Identity> parseIdentity(const QByteArray& reply)
{
    // This calls parseFrame directly, so the minimum length in parseReply does not apply to an
    // identity reply.
    const Frame frame = parseFrame(reply, ReadIdentity);
    const QByteArray& data = frame.data;
    // The size is tested before any byte is read; twelve bytes reach index 11, the last one used
    // in the address.
    if (frame.verdict != Frame::Verdict::Accepted || data.size() < 12 || byteAt(data, 0) != 254)
        return std::nullopt;
    Identity identity;
    identity.address = data.mid(1, 2) + data.mid(9, 3);
    identity.preambles = byteAt(data, 3);
    return identity;
}

std::optional<PrimaryVariable> primaryVariable(const Frame& frame)
{
    // The command is checked as well as the verdict, so a caller may try this and loopCurrent on
    // the same frame and only the matching one answers.
    if (frame.verdict != Frame::Verdict::Accepted || frame.command != ReadPrimaryVariable)
        return std::nullopt;
    const auto value = ModbusRtu::floatAt(frame.data, 1);
    if (!value)
        return std::nullopt;
    return PrimaryVariable{byteAt(frame.data, 0), *value};
}

std::optional<float> loopCurrent(const Frame& frame)
{
    if (frame.verdict != Frame::Verdict::Accepted || frame.command != ReadLoopCurrent)
        return std::nullopt;
    return ModbusRtu::floatAt(frame.data, 0);
}

QString unitText(int code)
{
    static const QMap<int, QString> texts = {
        {6, QStringLiteral("psi")},
        {7, QStringLiteral("bar")},
        {8, QStringLiteral("mbar")},
        {10, QStringLiteral("kg/cm\u00B2")},
        {12, QStringLiteral("kPa")},
        {237, QStringLiteral("MPa")},
        {32, QStringLiteral("\u00B0C")},
        {33, QStringLiteral("\u00B0F")},
        {34, QStringLiteral("R")},
        {35, QStringLiteral("K")},
    };
    return texts.value(code, QString::number(code));
}

}
