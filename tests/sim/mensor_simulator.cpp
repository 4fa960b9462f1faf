/*
 * Answers a pressure controller's two queries, setpoint and temperature, as a space, three
 * decimals and CR LF, and takes mode and setpoint commands silently.
 */
#include "sim/mensor_simulator.h"

MensorSimulator::MensorSimulator(double pressure, double setpoint)
    : SetpointSimulator("\r", pressure, setpoint)
{
}

MensorSimulator::~MensorSimulator()
{
    // Stopped here, while mode_ and the overrides still exist.
    stop();
}

QByteArray MensorSimulator::mode()
{
    QByteArray mode;
    update([&] { mode = mode_; });
    return mode;
}

QByteArray MensorSimulator::answerRequest(const QByteArray& request)
{
    if (request == "Setpt?")
        return " " + QByteArray::number(setpoint_, 'f', 3) + "\r\n";
    if (request == "A?")
        return " " + QByteArray::number(temperature_, 'f', 3) + "\r\n";
    if (request == "Vent" || request == "Control")
        mode_ = request;
    takeSetpoint(request, "Setpt ");
    return {};
}
