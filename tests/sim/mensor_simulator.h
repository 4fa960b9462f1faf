#pragma once

#include "sim/setpoint_simulator.h"

// A Mensor CPC3000 pressure controller: "Setpt?" and "A?" answer the setpoint and
// the channel A pressure as a blank, the value with three decimals and CR LF.
// "Setpt " + value takes a new setpoint, "Vent" and "Control" change the mode; none
// of these is answered.
class MensorSimulator : public SetpointSimulator {
public:
    explicit MensorSimulator(double pressure = 100.0, double setpoint = 0.0);
    ~MensorSimulator() override;

    QByteArray mode();

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    QByteArray mode_;
};
