#pragma once

#include "sim/pty_simulator.h"

#include <QHash>

// A Dostmann ATP4200 or DDM1000 on its byte commands: "b" (62h) is answered by a
// 16-byte serial number, "d" (64h) by the channel count, "w" channel 01 (channel on)
// and "u" unit by ACK, "h" channel by ACK and the channel's reading as an IEEE single
// least significant byte first. "w" channel 00 (channel off) and anything else go
// unanswered. Channel n reads 20 + n unless set.
class DostmannSimulator : public PtySimulator {
public:
    explicit DostmannSimulator(int channelCount = 2);
    ~DostmannSimulator() override;

    void setChannelCount(int count);
    void setReading(int channel, float value);
    // The next read is refused with a lone NAK.
    void refuseNextRead();

    // The unit code last set; -1 before any.
    int unitCode();

    static QByteArray littleEndian(float value);

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answer(const QByteArray& request) override;

private:
    int channelCount_;
    QHash<int, float> readings_;
    bool refuseRead_ = false;
    int unitCode_ = -1;
};
