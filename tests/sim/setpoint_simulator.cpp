#include "sim/setpoint_simulator.h"

#include <cmath>

SetpointSimulator::SetpointSimulator(const QByteArray& terminator, double temperature, double setpoint)
    : PtySimulator(terminator), temperature_(temperature), setpoint_(setpoint)
{
}

double SetpointSimulator::temperature()
{
    double value = 0;
    update([&] { value = temperature_; });
    return value;
}

double SetpointSimulator::setpoint()
{
    double value = 0;
    update([&] { value = setpoint_; });
    return value;
}

void SetpointSimulator::setTemperature(double value)
{
    update([&] { temperature_ = value; });
}

void SetpointSimulator::setSetpoint(double value)
{
    update([&] { setpoint_ = value; });
}

bool SetpointSimulator::takeSetpoint(const QByteArray& request, const QByteArray& prefix)
{
    if (!request.startsWith(prefix))
        return false;
    bool ok = false;
    const double value = request.mid(prefix.size()).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    setpoint_ = value;
    return true;
}
