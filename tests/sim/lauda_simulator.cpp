/*
 * Answers setpoint and temperature queries with padded two-decimal lines; other requests are tried
 * as setpoint commands and stay unanswered.
 */
#include "sim/lauda_simulator.h"

LaudaSimulator::LaudaSimulator(double temperature, double setpoint)
    : SetpointSimulator("\r", temperature, setpoint)
{
}

LaudaSimulator::~LaudaSimulator()
{
    stop();
}

void LaudaSimulator::setFieldWidth(int width)
{
    update([&] { fieldWidth_ = width; });
}

QByteArray LaudaSimulator::answerRequest(const QByteArray& request)
{
    const auto line = [this](double value) {
        // At width 8, 20.0 becomes three spaces and "20.00"; a longer number is not cut.
        return QByteArray::number(value, 'f', 2).rightJustified(fieldWidth_, ' ') + "\r\n";
    };
    if (request == "IN_SP_00")
        return line(setpoint_);
    if (request == "IN_PV_00")
        return line(temperature_);
    takeSetpoint(request, "OUT_SP_00_");
    return {};
}
