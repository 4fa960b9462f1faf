/*
 * Builds the command bytes and interprets the replies, holding no state between calls.
 * DostmannWindow sends a command, uses replyLength() to know when its answer is complete, checks a
 * read with answersRead(), then has readingText() turn it into grid text.
 */
#include "devices/readouts/dostmann_protocol.h"

#include "devices/common/codecs/modbus_rtu.h"
#include "platform/number_text.h"

#include <cmath>

namespace DostmannProtocol {

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

constexpr double lowestReading = -274;

} // namespace

QByteArray serialNumberRequest() { return bytes({0x62}); }
QByteArray channelCountRequest() { return bytes({0x64}); }
QByteArray channelOn(int channel) { return bytes({0x77, channel, 0x01}); }
QByteArray channelOff(int channel) { return bytes({0x77, channel, 0x00}); }
QByteArray setUnit(int unitCode) { return bytes({0x75, unitCode}); }
QByteArray readChannel(int channel) { return bytes({0x68, channel}); }

int replyLength(Step step, const QByteArray& sofar)
{
    switch (step) {
    case SerialNumber:
        return 16;
    case ReadChannel:
        // The status byte decides between 1 and 5, so no length can be given before it arrives.
        if (sofar.isEmpty())
            return 0;
        return sofar.at(0) == nak ? 1 : 5;
    case ChannelCount:
    case ChannelOn:
    case SetUnit:
    case stepCount:
        break;
    }
    return 1;
}

int intervalMs(Step step)
{
    switch (step) {
    case SerialNumber:
    case ChannelCount:
        return 1000;
    case SetUnit:
        return 2000;
    case ChannelOn:
    case ReadChannel:
    case stepCount:
        break;
    }
    return 500;
}

bool refusedRead(const QByteArray& reply)
{
    return reply.size() == 1 && reply.at(0) == nak;
}

bool answersRead(const QByteArray& reply)
{
    // Only the status is checked for ACK; readingText() deals with a reply that is too short.
    return refusedRead(reply) || reply.startsWith(ack);
}

QString readingText(const QByteArray& reply, const QString& belowRange)
{
    if (reply.size() < 5)
        return QStringLiteral("-1000");
    // Byte 0 is the status. 06 00 00 C8 41 holds 0x41C80000, which is 25 and shows as 25.0000.
    const double value = ModbusRtu::floatFromBytes(reply.mid(1, 4), ModbusRtu::FloatOrder::LeastSignificantFirst);
    // Negated so that NaN, which fails every comparison, lands here too; so does minus infinity,
    // leaving only plus infinity for the next test.
    if (!(value >= lowestReading))
        return belowRange;
    if (!std::isfinite(value))
        return QStringLiteral("-1000");
    return formatNumber(QStringLiteral("0.0000"), value);
}

QString unitText(int unitCode)
{
    static const QStringList texts{QStringLiteral("Probe"), QStringLiteral("Cel"), QStringLiteral("K"),
                                   QStringLiteral("Fah")};
    // An unknown code gives an empty text.
    return texts.value(unitCode);
}

int unitCodeOfChoice(int choice)
{
    // Indexed by the dialog's choice: Fahrenheit, choice 1, becomes code 3.
    static const int codes[] = {1, 3, 2, 0};
    return choice >= 0 && choice < int(std::size(codes)) ? codes[choice] : -1;
}

ChannelRows channelRows(int count)
{
    ChannelRows rows;
    if (count <= 2) {
        rows.names = {QStringLiteral("Ch A"), QStringLiteral("Ch B")};
        rows.channels = {0, 1};
        return rows;
    }
    rows.multiplexer = true;
    rows.names << QStringLiteral("Ch A");
    rows.channels.push_back(0);
    for (int mux = 1; mux < count; ++mux) {
        rows.names << QStringLiteral("MUX ") + QString::number(mux);
        // Channel 1 is skipped: a count of 4 gives channels 0, 2, 3 and 4.
        rows.channels.push_back(mux + 1);
    }
    return rows;
}

}
