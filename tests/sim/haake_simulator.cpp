/*
 * Answers "F1" with the temperature and "S" with the setpoint, and takes a new setpoint silently.
 */
#include "sim/haake_simulator.h"

HaakeSimulator::HaakeSimulator(double temperature, double setpoint)
    : SetpointSimulator("\r", temperature, setpoint)
{
}

HaakeSimulator::~HaakeSimulator()
{
    stop();
}

QByteArray HaakeSimulator::answerRequest(const QByteArray& request)
{
    if (request == "F1")
        return QByteArray::number(temperature_, 'f', 2) + "$C \r";
    if (request == "S")
        return QByteArray::number(setpoint_, 'f', 2) + "$C \r";
    if (request.startsWith("S  ")) {
        bool ok = false;
        // The setpoint comes as a whole number of hundredths: "S  2550" sets 25.50. Text that is
        // no integer leaves the setpoint as it was.
        const int hundredths = request.mid(3).toInt(&ok);
        if (ok)
            tookSetpoint(hundredths / 100.0);
    }
    return {};
}
