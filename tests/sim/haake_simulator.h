#pragma once

#include "sim/setpoint_simulator.h"

// A Thermo Haake bath: "F1" answers the temperature, "S" the setpoint, each as the
// value with two decimals and a three-character unit field before the CR;
// "S  " + hundredths takes a new setpoint and says nothing.
class HaakeSimulator : public SetpointSimulator {
public:
    explicit HaakeSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~HaakeSimulator() override;

protected:
    QByteArray answerRequest(const QByteArray& request) override;
};
