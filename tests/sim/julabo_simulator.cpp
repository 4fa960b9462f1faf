#include "sim/julabo_simulator.h"

#include <algorithm>

namespace {

QByteArray line(double value)
{
    return QByteArray::number(value, 'f', 2) + "\r\n";
}

}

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
    update([&] { on = circulatorOn_; });
    return on;
}

void JulaboSimulator::setDriftStep(double step)
{
    update([&] { driftStep_ = step; });
}

void JulaboSimulator::drift()
{
    const double gap = setpoint_ - temperature_;
    temperature_ += std::clamp(gap, -driftStep_, driftStep_);
}

QByteArray JulaboSimulator::answer(const QByteArray& request)
{
    drift();
    if (request == "in_pv_00")
        return line(temperature_);
    if (request == "in_sp_00")
        return line(setpoint_);
    if (takeSetpoint(request, "out_sp_00 "))
        return {};
    if (request == "out_mode_05 1" || request == "out_mode_05 0")
        circulatorOn_ = request.endsWith('1');
    return {};
}
