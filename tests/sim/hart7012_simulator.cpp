/*
 * Answers "t" and "s" with labelled values to three decimals, such as "t: 20.000 C"; other
 * requests go to takeSetpoint() with the prefix "s=" and get no reply.
 */
#include "sim/hart7012_simulator.h"

Hart7012Simulator::Hart7012Simulator(double temperature, double setpoint)
    : SetpointSimulator("\r", temperature, setpoint)
{
}

Hart7012Simulator::~Hart7012Simulator()
{
    stop();
}

QByteArray Hart7012Simulator::answerRequest(const QByteArray& request)
{
    if (request == "t")
        return "t: " + QByteArray::number(temperature_, 'f', 3) + " C\r\n";
    if (request == "s")
        return "s: " + QByteArray::number(setpoint_, 'f', 3) + " C\r\n";
    takeSetpoint(request, "s=");
    return {};
}
