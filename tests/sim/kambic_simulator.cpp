/*
 * Answers "TXD" with temperature and setpoint in the chosen firmware's format; anything else is
 * tried as a "SETTEMP=" command and gets no reply.
 */
#include "sim/kambic_simulator.h"

KambicSimulator::KambicSimulator(double temperature, double setpoint) : SetpointSimulator("\n", temperature, setpoint) {}

KambicSimulator::~KambicSimulator()
{
    stop();
}

void KambicSimulator::setFirmware(Firmware firmware)
{
    update([&] { firmware_ = firmware; });
}

QByteArray KambicSimulator::answerRequest(const QByteArray& request)
{
    if (request == "TXD") {
        // The old line rounds the setpoint to one decimal: 20.04 is sent as 20.0.
        if (firmware_ == Firmware::Old)
            return "Tm=" + QByteArray::number(temperature_, 'f', 3) + " Ts=" + QByteArray::number(setpoint_, 'f', 1)
                   + "\r\n";
        return "T=" + QByteArray::number(temperature_, 'f', 2) + " Tset=" + QByteArray::number(setpoint_, 'f', 2)
               + " PWR=40\r\n";
    }
    takeSetpoint(request, "SETTEMP=");
    return {};
}
