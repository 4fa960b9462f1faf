/*
 * Plays the device side of four serial protocols: request bytes go in, and the bytes the
 * instrument sends back come out, an empty array standing for silence. Where requests have no line
 * end, requestLength() says how many pending bytes make up the first one, 0 while it is still
 * incomplete. The Dostmann and Jofra answer() index straight into the request, so they depend on
 * getting such a whole slice. Replies are built from public fields set beforehand; the HART device
 * also logs what it heard, refused and answered.
 */
#include "sim/readout_models.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/readouts/hart_protocol.h"

#include <QString>
#include <cstring>

namespace {

constexpr char ack = 0x06;
constexpr char nak = 0x15;

// The bytes of an IEEE single, least significant first or most significant first.
QByteArray singleBytes(float value, bool mostSignificantFirst)
{
    // The float is copied into an integer so that the shifts pick bytes by significance, whatever
    // the host's byte order. 25.0f is 41C80000, so it gives 00 00 C8 41 or 41 C8 00 00.
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((bits >> (8 * (mostSignificantFirst ? 3 - i : i))) & 0xFF));
    return bytes;
}

}

// ---------------------------------------------------------------- Dostmann

QByteArray DostmannInstrument::littleEndian(float value)
{
    return singleBytes(value, false);
}

qsizetype DostmannInstrument::requestLength(const QByteArray& pending) const
{
    if (pending.isEmpty())
        return 0;
    // An unknown command byte counts as a whole request of one byte, so it is consumed and cannot
    // hold up the command behind it.
    qsizetype length = 1;
    switch (pending.at(0)) {
    case 'w':
        length = 3;
        break;
    case 'u':
    case 'h':
        length = 2;
        break;
    default:
        break;
    }
    return pending.size() >= length ? length : 0;
}

QByteArray DostmannInstrument::answer(const QByteArray& request)
{
    switch (request.at(0)) {
    case 'b':
        return "SN 0012345678-AB";
    case 'd':
        return QByteArray(1, char(channelCount));
    case 'w':
        return request.at(2) == 0x01 ? QByteArray(1, ack) : QByteArray();
    case 'u':
        unitCode = quint8(request.at(1));
        return QByteArray(1, ack);
    case 'h': {
        // The refusal is tested before the odd replies: with both set, the NAK goes out first and
        // oddReads keeps its count for the reads after it.
        if (refuseRead) {
            refuseRead = false;
            return QByteArray(1, nak);
        }
        if (oddReads > 0) {
            --oddReads;
            return oddReadReply;
        }
        // Through quint8 a channel byte above 7F stays positive. Channel 1, when unset, reads 21
        // and gives 06 00 00 A8 41.
        const int channel = quint8(request.at(1));
        return ack + littleEndian(readings.value(channel, 20.0f + float(channel)));
    }
    default:
        return {};
    }
}

// ---------------------------------------------------------------- Jofra DTI-1000

const QByteArray JofraDtiInstrument::defaultIdentification = "HJOFRA DTI-1000 V2.04 SN 04711930";

QByteArray JofraDtiInstrument::bigEndian(float value)
{
    return singleBytes(value, true);
}

QByteArray JofraDtiInstrument::answer(const QByteArray& request)
{
    switch (request.at(0)) {
    case 'h':
        return identification;
    case 'a':
        return "a" + bigEndian(resistances.first) + bigEndian(resistances.second);
    case 'b':
        return "b" + bigEndian(temperatures.first) + bigEndian(temperatures.second);
    default:
        return {};
    }
}

// ---------------------------------------------------------------- Anville 4xx

QByteArray AnvilleInstrument::answer(const QByteArray& request)
{
    int channels = 0;
    if (request == "/0C1A8")
        channels = 8;
    else if (request == "/0C1A16")
        channels = 16;
    else
        return {};
    // The fixed line is used only once the request is recognised, so an unknown request stays
    // unanswered even with a line set.
    if (!line.isEmpty())
        return line;
    QByteArray reply = "/A";
    for (int channel = 1; channel <= channels; ++channel) {
        // Channels count from 1 and the list from 0. A list shorter than the channel count is
        // filled up with defaults: with two fields set, channel 3 sends "+20.3K".
        const QString field = channel <= fields.size() ? fields[channel - 1]
                                                       : QStringLiteral("+%1").arg(20 + channel / 10.0, 0, 'f', 1);
        reply += field.toLatin1() + 'K';
    }
    return reply + "0\r";
}

// ---------------------------------------------------------------- HART field device

qsizetype HartFieldDevice::requestLength(const QByteArray& pending) const
{
    using namespace HartProtocol;
    qsizetype start = 0;
    while (start < pending.size() && quint8(pending.at(start)) == Preamble)
        ++start;
    if (start >= pending.size())
        return 0;
    const quint8 delimiter = quint8(pending.at(start));
    // A byte that starts no frame is heard with the preambles before it.
    if (delimiter != ShortRequest && delimiter != LongRequest)
        return start + 1;
    // Delimiter, address (five bytes or one) and command come before the byte count, hence 7 or 3.
    const qsizetype countAt = start + (delimiter == LongRequest ? 7 : 3);
    if (countAt >= pending.size())
        return 0;
    // The 2 stands for the count byte's own place and the parity. A short frame without data
    // behind five preambles has its count at index 8 and is 10 bytes long.
    const qsizetype length = countAt + 2 + quint8(pending.at(countAt));
    return pending.size() >= length ? length : 0;
}

// The long address is five bytes only if deviceId holds at least three; with a shorter id no whole
// long frame matches.
QByteArray HartFieldDevice::address() const
{
    return QByteArray(1, char(identity.manufacturer)) + char(identity.deviceType) + identity.deviceId.left(3);
}

QByteArray HartFieldDevice::reply(const QByteArray& addressField, quint8 command, const QByteArray& data) const
{
    using namespace HartProtocol;
    QByteArray body;
    body.append(char(addressField.size() == 5 ? LongResponse : ShortResponse));
    body += addressField;
    // The byte count covers the two status bytes as well as the data: five data bytes give a count
    // of 7.
    body.append(char(command)).append(char(data.size() + 2)).append(2, '\0');
    body += data;
    QByteArray frame = QByteArray(replyPreambles, char(Preamble)) + body;
    // Parity runs from the delimiter on, without the preambles. The XOR with a nonzero value makes
    // the corrupted byte differ from the right one in every case.
    frame.append(char(parity(body) ^ (corruptParity ? 0x5A : 0)));
    if (trailingByte)
        frame.append(char(0x00));
    return frame;
}

QByteArray HartFieldDevice::answer(const QByteArray& request)
{
    using namespace HartProtocol;
    qsizetype preambles = 0;
    while (preambles < request.size() && quint8(request.at(preambles)) == Preamble)
        ++preambles;
    const QByteArray body = request.mid(preambles);
    // The shortest frame has five bytes: delimiter, address, command, count and parity. Stray
    // bytes that requestLength() cut off end here, before the counters, so they are logged neither
    // as heard nor as refused.
    if (body.size() < 5)
        return {};
    preambleCounts << int(preambles);
    const bool isLong = quint8(body.at(0)) == LongRequest;
    const QByteArray addressField = body.mid(1, isLong ? 5 : 1);
    // In a short frame only the low six bits hold the polling address, so 80h still addresses
    // device 0. A long address must match in all its bits.
    const bool addressed = isLong ? addressField == address() : (quint8(addressField.at(0)) & 0x3F) == 0;
    const int needed = isLong ? identity.preambles : 5;
    if (preambles < needed || parity(body.chopped(1)) != quint8(body.back()) || !addressed) {
        ++refused;
        return {};
    }
    const quint8 command = quint8(body.at(isLong ? 6 : 2));
    QByteArray data;
    // The identity is given only in short frames and the other commands only in long ones. A valid
    // frame with the wrong pairing is left unanswered and enters neither refused nor commands.
    if (command == ReadIdentity && !isLong) {
        data.append(char(254)).append(char(identity.manufacturer)).append(char(identity.deviceType));
        // The explicit length of 5 keeps the zero at the end, which a plain C string would lose.
        data.append(char(identity.preambles)).append(QByteArray("\x05\x01\x01\x01\x00", 5));
        data += identity.deviceId.left(3);
    } else if (command == ReadPrimaryVariable && isLong) {
        data = char(unitCode) + ModbusRtu::floatBytes(primaryVariable);
    } else if (command == ReadLoopCurrent && isLong) {
        // The percentage maps 4 to 20 onto 0 to 100: a current of 12 gives 50.
        data = ModbusRtu::floatBytes(loopCurrent) + ModbusRtu::floatBytes((loopCurrent - 4) / 16 * 100);
    } else {
        return {};
    }
    commands << command;
    return reply(addressField, command, data);
}
