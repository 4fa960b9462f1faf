#pragma once

#include "sim/setpoint_simulator.h"

// A VWR bath: "S ?" and "F ?" answer the setpoint and the temperature with two
// decimals, the unit when one is set ("25.50 C"), and CR LF; "S " + value takes a
// new setpoint and says nothing.
class VwrSimulator : public SetpointSimulator {
public:
    explicit VwrSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~VwrSimulator() override;

    void setUnit(const QByteArray& unit);

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    QByteArray unit_;
};
