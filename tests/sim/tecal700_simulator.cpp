/*
 * Answers framed STX ... ETX requests for identification, setpoint and temperature, and takes new
 * setpoints. Values go out as decimal hundredths but come in as eight hexadecimal digits, so the
 * two directions need different conversions.
 */
#include "sim/tecal700_simulator.h"

#include "sim/stx_etx_requests.h"

#include <cmath>

namespace {

QByteArray hundredths(double value)
{
    // Rounded, not truncated: 19.99 * 100 falls just below 1999 in binary floating point.
    return QByteArray::number(std::llround(value * 100));
}

}

Tecal700Simulator::Tecal700Simulator(double temperature, double setpoint)
    : SetpointSimulator(QByteArray(), temperature, setpoint)
{
}

Tecal700Simulator::~Tecal700Simulator()
{
    stop();
}

void Tecal700Simulator::setAcknowledges(bool on)
{
    update([&] { acknowledges_ = on; });
}

qsizetype Tecal700Simulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    return stxEtxRequestLength(pending);
}

QByteArray Tecal700Simulator::answerRequest(const QByteArray& request)
{
    const QByteArray text = stxEtxRequestText(request);
    if (text == "I00000000")
        return QByteArray(identification) + "\r\n";
    if (text == "s00000000")
        return "s=" + hundredths(setpoint_) + "\r\n";
    if (text == "A00000000")
        return "A=" + hundredths(temperature_) + "\r\n";
    // 'S' and eight hexadecimal digits, two for each of four bytes.
    if (text.size() != 9 || !text.startsWith('S'))
        return {};
    quint32 n = 0;
    for (int byte = 0; byte < 4; ++byte) {
        bool ok = false;
        // The lowest byte comes first: "S10270000" gives 0x2710, which is 10000 hundredths or
        // 100.00 degrees.
        n |= text.mid(1 + 2 * byte, 2).toUInt(&ok, 16) << (8 * byte);
        if (!ok)
            return {};
    }
    tookSetpoint(n / 100.0);
    return acknowledges_ ? "S=" + QByteArray::number(n) + "\r\n" : QByteArray();
}
