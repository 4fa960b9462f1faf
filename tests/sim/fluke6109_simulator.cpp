/*
 * Answers the bath's text queries from the stored temperature and setpoint and from fixed
 * constants, and takes setpoint and output commands without a reply. What a test sets or asks goes
 * through update(), as does the copy outputOn() hands back.
 */
#include "sim/fluke6109_simulator.h"

Fluke6109Simulator::Fluke6109Simulator(double temperature, double setpoint)
    : SetpointSimulator("\r\n", temperature, setpoint)
{
}

Fluke6109Simulator::~Fluke6109Simulator()
{
    // Stopping here, not in a base destructor, means unit_ and outputOn_ still exist and
    // answerRequest() still resolves to this class.
    stop();
}

void Fluke6109Simulator::setUnit(const QByteArray& unit)
{
    update([&] { unit_ = unit; });
}

bool Fluke6109Simulator::outputOn()
{
    bool on = false;
    update([&] { on = outputOn_; });
    return on;
}

QByteArray Fluke6109Simulator::answerRequest(const QByteArray& request)
{
    // Three decimals, then a space and the unit if one is set: 25.5 with unit "C" becomes "25.500
    // C".
    const auto line = [this](double value) {
        return QByteArray::number(value, 'f', 3) + (unit_.isEmpty() ? QByteArray() : " " + unit_) + "\r\n";
    };
    if (request == "SOUR:SPO?")
        return line(setpoint_);
    if (request == "SOUR:SENS:DATA?")
        return line(temperature_);
    if (request == "CALC1:DATA?")
        return line(temperature_ + referenceOffset);
    if (request == "CALC2:DATA?")
        return line(userInput);
    if (request == "SENS1:DATA?" || request == "SENS2:DATA?")
        return line(probeOutput);
    if (request == "OUTP:STAT 1")
        outputOn_ = true;
    takeSetpoint(request, "SOUR:SPO ");
    return {};
}
