#pragma once

#include "sim/setpoint_simulator.h"

// A Lauda bath: "IN_SP_00" and "IN_PV_00" answer the setpoint and the temperature
// with two decimals and CR LF, right-aligned in a field that may lead with blanks;
// "OUT_SP_00_" + value takes a new setpoint and says nothing.
class LaudaSimulator : public SetpointSimulator {
public:
    explicit LaudaSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~LaudaSimulator() override;

    void setFieldWidth(int width);

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    int fieldWidth_ = 0;
};
