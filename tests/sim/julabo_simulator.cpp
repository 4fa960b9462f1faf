#include "sim/julabo_simulator.h"

JulaboSimulator::JulaboSimulator(double temperature, double setpoint)
    : SetpointSimulator("\r", temperature, setpoint)
{
}

JulaboSimulator::~JulaboSimulator()
{
    stop();
}

bool JulaboSimulator::circulatorOn()
{
    bool on = false;
    update([&] { on = model_.circulatorOn; });
    return on;
}

void JulaboSimulator::setDriftStep(double step)
{
    update([&] { model_.driftStep = step; });
}

QByteArray JulaboSimulator::answerRequest(const QByteArray& request)
{
    // The temperature and setpoint a test reads and sets are the base's; the model answers from them.
    model_.temperature = temperature_;
    model_.setpoint = setpoint_;
    QByteArray reply = model_.answer(request);
    temperature_ = model_.temperature;
    setpoint_ = model_.setpoint;
    return reply;
}
