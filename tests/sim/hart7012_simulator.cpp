#include "sim/hart7012_simulator.h"

Hart7012Simulator::Hart7012Simulator(double temperature, double setpoint)
    : PtySimulator("\r"), temperature_(temperature), setpoint_(setpoint)
{
}

Hart7012Simulator::~Hart7012Simulator()
{
    stop();
}

double Hart7012Simulator::setpoint()
{
    double value = 0;
    update([&] { value = setpoint_; });
    return value;
}

QByteArray Hart7012Simulator::answer(const QByteArray& request)
{
    if (request == "t")
        return "t: " + QByteArray::number(temperature_, 'f', 3) + " C\r\n";
    if (request == "s")
        return "s: " + QByteArray::number(setpoint_, 'f', 3) + " C\r\n";
    if (request.startsWith("s=")) {
        bool ok = false;
        const double value = request.mid(2).toDouble(&ok);
        if (ok)
            setpoint_ = value;
    }
    return {};
}
