#pragma once

#include "sim/setpoint_simulator.h"

// A Hart 7012 bath: "t" and "s" answer "t: 25.437 C" and "s: 30.000 C" with CR LF;
// "s=30.5" takes a new setpoint and says nothing.
class Hart7012Simulator : public SetpointSimulator {
public:
    explicit Hart7012Simulator(double temperature = 20.0, double setpoint = 20.0);
    ~Hart7012Simulator() override;

protected:
    QByteArray answerRequest(const QByteArray& request) override;
};
