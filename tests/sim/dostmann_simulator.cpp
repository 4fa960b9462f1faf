/*
 * Answers commands whose first letter fixes their length: requestLength waits for that many bytes,
 * and answer picks the reply by the same letter. Tests set the readings, channel count and refusal
 * through update.
 */
#include "sim/dostmann_simulator.h"

#include <cstring>
#include <mutex>

namespace {
constexpr char ack = 0x06;
constexpr char nak = 0x15;
}

DostmannSimulator::DostmannSimulator(int channelCount) : PtySimulator(QByteArray()), channelCount_(channelCount) {}

DostmannSimulator::~DostmannSimulator()
{
    stop();
}

void DostmannSimulator::setChannelCount(int count)
{
    update([&] { channelCount_ = count; });
}

void DostmannSimulator::setReading(int channel, float value)
{
    update([&] { readings_[channel] = value; });
}

void DostmannSimulator::refuseNextRead()
{
    update([&] { refuseRead_ = true; });
}

int DostmannSimulator::unitCode()
{
    std::lock_guard lock(modelMutex());
    return unitCode_;
}

QByteArray DostmannSimulator::littleEndian(float value)
{
    // Shifting the copied bits sets the byte order whatever the host's own: 1.0f is 0x3F800000 and
    // goes out as 00 00 80 3F.
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((bits >> (8 * i)) & 0xFF));
    return bytes;
}

qsizetype DostmannSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    if (pending.isEmpty())
        return 0;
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
    // Waiting for the full length lets answer index the later bytes. An unknown letter counts as a
    // request of one byte and gets no reply, so it cannot block what follows.
    return pending.size() >= length ? length : 0;
}

QByteArray DostmannSimulator::answer(const QByteArray& request)
{
    switch (request.at(0)) {
    case 'b':
        return "SN 0012345678-AB";
    case 'd':
        return QByteArray(1, char(channelCount_));
    case 'w':
        return request.at(2) == 0x01 ? QByteArray(1, ack) : QByteArray();
    case 'u':
        unitCode_ = quint8(request.at(1));
        return QByteArray(1, ack);
    case 'h': {
        if (refuseRead_) {
            // The refusal holds for one read only.
            refuseRead_ = false;
            return QByteArray(1, nak);
        }
        const int channel = quint8(request.at(1));
        // A channel never set reads 20 plus its number, so channel 3 gives 23.0.
        return ack + littleEndian(readings_.value(channel, 20.0f + float(channel)));
    }
    default:
        return {};
    }
}
