#pragma once

#include "sim/julabo_bath_model.h"
#include "sim/pty_simulator.h"

// A Julabo calibration bath at the far end of a pseudo-terminal (its answers: JulaboBathModel).
class JulaboSimulator : public PtySimulator {
public:
    explicit JulaboSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~JulaboSimulator() override;

    // Read and set from the test thread.
    double temperature();
    double setpoint();
    bool circulatorOn();
    void setTemperature(double value);
    void setSetpoint(double value);
    void setDriftStep(double step);

protected:
    QByteArray answer(const QByteArray& request) override;

private:
    JulaboBathModel model_;
};
