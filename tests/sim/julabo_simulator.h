#pragma once

#include "sim/julabo_bath_model.h"
#include "sim/setpoint_simulator.h"

// A Julabo calibration bath at the far end of a pseudo-terminal (its answers: JulaboBathModel).
class JulaboSimulator : public SetpointSimulator {
public:
    explicit JulaboSimulator(double temperature = 20.0, double setpoint = 20.0);
    ~JulaboSimulator() override;

    bool circulatorOn();
    void setDriftStep(double step);

protected:
    QByteArray answerRequest(const QByteArray& request) override;

private:
    JulaboBathModel model_;
};
