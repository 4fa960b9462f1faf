#include "sim/julabo_simulator.h"

JulaboSimulator::JulaboSimulator(double temperature, double setpoint) : PtySimulator("\r")
{
    model_.temperature = temperature;
    model_.setpoint = setpoint;
}

JulaboSimulator::~JulaboSimulator()
{
    stop();
}

double JulaboSimulator::temperature()
{
    double value = 0;
    update([&] { value = model_.temperature; });
    return value;
}

double JulaboSimulator::setpoint()
{
    double value = 0;
    update([&] { value = model_.setpoint; });
    return value;
}

bool JulaboSimulator::circulatorOn()
{
    bool on = false;
    update([&] { on = model_.circulatorOn; });
    return on;
}

void JulaboSimulator::setTemperature(double value)
{
    update([&] { model_.temperature = value; });
}

void JulaboSimulator::setSetpoint(double value)
{
    update([&] { model_.setpoint = value; });
}

void JulaboSimulator::setDriftStep(double step)
{
    update([&] { model_.driftStep = step; });
}

QByteArray JulaboSimulator::answer(const QByteArray& request)
{
    return model_.answer(request);
}
