#pragma once

#include "sim/setpoint_simulator.h"

// A Jofra ETC/CTC block: every request is a stuffed frame ended by EOT and checked by
// its CRC (a bad one is counted and not answered). The poll (command 3) is answered
// with the setpoint and the block temperature; the set-temperature frame (command 4)
// takes a new setpoint. The start, close and set frames get no answer unless
// acknowledging is on, when start and set are answered with a frame of their own
// command and no data.
class JofraSimulator : public SetpointSimulator {
public:
    explicit JofraSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~JofraSimulator() override;

    void setAcknowledges(bool on);
    // Replies go out with a wrong CRC (still stuffed, so still framed).
    void setCorruptCrc(bool on);
    // Requests refused for a bad CRC or a broken escape.
    int refused();

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;
    QByteArray answerRequest(const QByteArray& request) override;

private:
    QByteArray reply(quint8 command, const QByteArray& data) const;

    bool acknowledges_ = false;
    bool corruptCrc_ = false;
    int refused_ = 0;
};
