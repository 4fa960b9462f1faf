#include "sim/haake_simulator.h"

HaakeSimulator::HaakeSimulator(double temperature, double setpoint)
    : PtySimulator("\r"), temperature_(temperature), setpoint_(setpoint)
{
}

HaakeSimulator::~HaakeSimulator()
{
    stop();
}

double HaakeSimulator::setpoint()
{
    double value = 0;
    update([&] { value = setpoint_; });
    return value;
}

void HaakeSimulator::setTemperature(double value)
{
    update([&] { temperature_ = value; });
}

QByteArray HaakeSimulator::answer(const QByteArray& request)
{
    if (request == "F1")
        return QByteArray::number(temperature_, 'f', 2) + "$C \r";
    if (request == "S")
        return QByteArray::number(setpoint_, 'f', 2) + "$C \r";
    if (request.startsWith("S  ")) {
        bool ok = false;
        const int hundredths = request.mid(3).toInt(&ok);
        if (ok)
            setpoint_ = hundredths / 100.0;
    }
    return {};
}
