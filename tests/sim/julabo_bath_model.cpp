/*
 * Moves the temperature before looking at the request, so a query already reports the step it
 * caused itself.
 */
#include "sim/julabo_bath_model.h"

#include <algorithm>

QByteArray JulaboBathModel::answerRequest(const QByteArray& request)
{
    const double gap = setpoint - temperature;
    // With a step of 0.5, 20.0 reaches 20.7 as 20.5, then 20.7, without overshoot. driftStep must
    // not be negative.
    temperature += std::clamp(gap, -driftStep, driftStep);
    const auto line = [](double value) { return QByteArray::number(value, 'f', 2) + "\r\n"; };
    if (request == "in_pv_00")
        return line(temperature);
    if (request == "in_sp_00")
        return line(setpoint);
    if (request == "out_mode_05 1" || request == "out_mode_05 0")
        circulatorOn = request.endsWith('1');
    else
        takeSetpoint(request, "out_sp_00 ");
    return answersEveryCommand ? QByteArray("OK\r\n") : QByteArray();
}
