/*
 * Answers a bath's queries for setpoint and temperature with two decimals and hands other requests
 * to takeSetpoint().
 */
#include "sim/vwr_simulator.h"

VwrSimulator::VwrSimulator(double temperature, double setpoint)
    : SetpointSimulator("\r", temperature, setpoint)
{
}

VwrSimulator::~VwrSimulator()
{
    stop();
}

void VwrSimulator::setUnit(const QByteArray& unit)
{
    update([&] { unit_ = unit; });
}

QByteArray VwrSimulator::answerRequest(const QByteArray& request)
{
    const auto line = [this](double value) {
        // With unit "C", 20 goes out as "20.00 C"; without a unit the space goes too.
        return QByteArray::number(value, 'f', 2) + (unit_.isEmpty() ? QByteArray() : " " + unit_) + "\r\n";
    };
    if (request == "S ?")
        return line(setpoint_);
    if (request == "F ?")
        return line(temperature_);
    // Reached only after "S ?" is dealt with, as that query shares the prefix.
    takeSetpoint(request, "S ");
    return {};
}
