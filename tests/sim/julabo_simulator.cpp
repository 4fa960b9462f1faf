#include "sim/julabo_simulator.h"

#include <algorithm>
#include <cmath>

namespace {

QByteArray line(double value)
{
    return QByteArray::number(value, 'f', 2) + "\r\n";
}

}

JulaboSimulator::JulaboSimulator(double temperature, double setpoint)
    : PtySimulator("\r"), temperature_(temperature), setpoint_(setpoint)
{
}

JulaboSimulator::~JulaboSimulator()
{
    stop();
}

double JulaboSimulator::temperature()
{
    double value = 0;
    update([&] { value = temperature_; });
    return value;
}

double JulaboSimulator::setpoint()
{
    double value = 0;
    update([&] { value = setpoint_; });
    return value;
}

bool JulaboSimulator::circulatorOn()
{
    bool on = false;
    update([&] { on = circulatorOn_; });
    return on;
}

void JulaboSimulator::setTemperature(double value)
{
    update([&] { temperature_ = value; });
}

void JulaboSimulator::setSetpoint(double value)
{
    update([&] { setpoint_ = value; });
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
    if (request.startsWith("out_sp_00 ")) {
        bool ok = false;
        const double value = request.mid(10).toDouble(&ok);
        if (ok && std::isfinite(value))
            setpoint_ = value;
        return {};
    }
    if (request == "out_mode_05 1" || request == "out_mode_05 0")
        circulatorOn_ = request.endsWith('1');
    return {};
}
