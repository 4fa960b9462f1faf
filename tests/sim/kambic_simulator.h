#pragma once

#include "sim/setpoint_simulator.h"

// A Kambic bath: answers "TXD" with its temperatures in the firmware's format
// ("T=25.01 Tset=25.00 PWR=40" or "Tm=25.010 Ts=25.0", each with CR LF) and takes
// "SETTEMP=" + value without a word.
class KambicSimulator : public SetpointSimulator {
public:
    enum class Firmware { New, Old };

    explicit KambicSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~KambicSimulator() override;

    void setFirmware(Firmware firmware);

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    Firmware firmware_ = Firmware::New;
};
