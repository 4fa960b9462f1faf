#pragma once

#include "sim/setpoint_simulator.h"

// A Julabo calibration bath: answers the process-value and setpoint queries with
// CR LF lines, takes "out_sp_00 x" as its new setpoint and, like the real bath,
// says nothing to the setpoint and mode commands. Its temperature moves towards
// the setpoint by a fixed step at every request, so a test sees the same values
// at every run.
class JulaboSimulator : public SetpointSimulator {
public:
    explicit JulaboSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~JulaboSimulator() override;

    bool circulatorOn();
    void setDriftStep(double step);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    void drift();

    double driftStep_ = 0.5;
    bool circulatorOn_ = false;
};
