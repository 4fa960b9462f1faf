/*
 * Plays a HART device on binary frames: requestLength() cuts the incoming bytes into frames,
 * answer() checks each one and gathers the data, and reply() wraps that data in preambles, header
 * and parity. The short-frame identity reply carries the parts of the long address and the
 * preamble count that the other commands must then use. Setters and getters reach the shared state
 * through update().
 */
#include "sim/hart_simulator.h"

#include "devices/common/modbus_rtu.h"
#include "devices/readouts/hart_protocol.h"

using namespace HartProtocol;

// The terminator is empty because a frame's end follows from its byte count, not from an end
// character.
HartSimulator::HartSimulator() : PtySimulator(QByteArray()) {}

HartSimulator::~HartSimulator()
{
    stop();
}

void HartSimulator::setIdentity(const Identity& identity)
{
    update([&] { identity_ = identity; });
}

void HartSimulator::setPrimaryVariable(float value, quint8 unitCode)
{
    update([&] {
        primaryVariable_ = value;
        unitCode_ = unitCode;
    });
}

void HartSimulator::setLoopCurrent(float milliamperes)
{
    update([&] { loopCurrent_ = milliamperes; });
}

void HartSimulator::setReplyPreambles(int count)
{
    update([&] { replyPreambles_ = count; });
}

void HartSimulator::setTrailingByte(bool on)
{
    update([&] { trailingByte_ = on; });
}

void HartSimulator::setCorruptParity(bool on)
{
    update([&] { corruptParity_ = on; });
}

int HartSimulator::refused()
{
    int count = 0;
    update([&] { count = refused_; });
    return count;
}

QList<int> HartSimulator::preambleCounts()
{
    QList<int> counts;
    update([&] { counts = preambleCounts_; });
    return counts;
}

QList<int> HartSimulator::commands()
{
    QList<int> list;
    update([&] { list = commands_; });
    return list;
}

// Returns the length of the first frame in pending, or 0 while more bytes are needed.
qsizetype HartSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    qsizetype start = 0;
    while (start < pending.size() && quint8(pending.at(start)) == Preamble)
        ++start;
    if (start >= pending.size())
        return 0;
    const quint8 delimiter = quint8(pending.at(start));
    // A byte that starts no frame is heard with the preambles before it.
    if (delimiter != ShortRequest && delimiter != LongRequest)
        return start + 1;
    // The count follows delimiter, address and command: 1 + 1 + 1 bytes in a short frame, 1 + 5 +
    // 1 in a long one.
    const qsizetype countAt = start + (delimiter == LongRequest ? 7 : 3);
    if (countAt >= pending.size())
        return 0;
    // The 2 stands for the count byte itself and the parity. A short request without data after 5
    // preambles has its count at 8 and is 10 bytes long.
    const qsizetype length = countAt + 2 + quint8(pending.at(countAt));
    return pending.size() >= length ? length : 0;
}

QByteArray HartSimulator::address() const
{
    // Five bytes in all, provided deviceId holds at least three; with fewer, no long request could
    // match.
    return QByteArray(1, char(identity_.manufacturer)) + char(identity_.deviceType) + identity_.deviceId.left(3);
}

QByteArray HartSimulator::reply(const QByteArray& addressField, quint8 command, const QByteArray& data) const
{
    QByteArray body;
    body.append(char(addressField.size() == 5 ? LongResponse : ShortResponse));
    body += addressField;
    // The count includes the two zero status bytes ahead of the data, so 5 data bytes are
    // announced as 7.
    body.append(char(command)).append(char(data.size() + 2)).append(2, '\0');
    body += data;
    QByteArray frame = QByteArray(replyPreambles_, char(Preamble)) + body;
    // Parity covers the body from the delimiter on, not the preambles. The XOR with a nonzero
    // value makes the byte differ from the right one.
    frame.append(char(parity(body) ^ (corruptParity_ ? 0x5A : 0)));
    if (trailingByte_)
        frame.append(char(0x00));
    return frame;
}

QByteArray HartSimulator::answer(const QByteArray& request)
{
    qsizetype preambles = 0;
    while (preambles < request.size() && quint8(request.at(preambles)) == Preamble)
        ++preambles;
    const QByteArray body = request.mid(preambles);
    // The shortest frame has 5 bytes after its preambles. Stray bytes cut off by requestLength()
    // end here, neither counted as refused nor listed in preambleCounts_.
    if (body.size() < 5)
        return {};
    preambleCounts_ << int(preambles);
    const bool isLong = quint8(body.at(0)) == LongRequest;
    const QByteArray addressField = body.mid(1, isLong ? 5 : 1);
    // A short address must be 0 in its low six bits; the top two are ignored, so 0x80 is accepted.
    const bool addressed = isLong ? addressField == address() : (quint8(addressField.at(0)) & 0x3F) == 0;
    // A short request needs a fixed 5 preambles, since the device's own figure is only told in the
    // identity reply.
    const int needed = isLong ? identity_.preambles : 5;
    if (preambles < needed || parity(body.chopped(1)) != quint8(body.back()) || !addressed) {
        ++refused_;
        return {};
    }
    const quint8 command = quint8(body.at(isLong ? 6 : 2));
    QByteArray data;
    if (command == ReadIdentity && !isLong) {
        data.append(char(254)).append(char(identity_.manufacturer)).append(char(identity_.deviceType));
        // The explicit length keeps the final zero byte, at which a plain C string would end.
        data.append(char(identity_.preambles)).append(QByteArray("\x05\x01\x01\x01\x00", 5));
        data += identity_.deviceId.left(3);
    } else if (command == ReadPrimaryVariable && isLong) {
        data = char(unitCode_) + ModbusRtu::floatBytes(primaryVariable_);
    } else if (command == ReadLoopCurrent && isLong) {
        // The current is followed by its percentage of the 4 to 20 mA span: 12 mA gives (12 - 4) /
        // 16 * 100 = 50.
        data = ModbusRtu::floatBytes(loopCurrent_) + ModbusRtu::floatBytes((loopCurrent_ - 4) / 16 * 100);
    } else {
        // A valid frame with an unknown command, or a known one in the wrong frame length, is met
        // with silence and counts as neither refused nor answered.
        return {};
    }
    commands_ << command;
    return reply(addressField, command, data);
}
