/*
 * Words the messages for a port that would not open and decides whether its box is due. A count of
 * loads and a set of port names, shared by all callers, hold back repeats.
 */
#include "devices/common/transports/port_open_failures.h"

#include "platform/serial_port.h"

#include <QSet>

namespace {

int loadsUnderWay = 0;
QSet<QString> portsBoxed;

} // namespace

PortOpenFailures::OncePerPort::OncePerPort()
{
    ++loadsUnderWay;
}

PortOpenFailures::OncePerPort::~OncePerPort()
{
    // Loads may overlap: the names are forgotten only when the last one ends.
    if (--loadsUnderWay == 0)
        portsBoxed.clear();
}

bool PortOpenFailures::boxDue(const QString& port)
{
    if (loadsUnderWay == 0)
        return true;
    // Upper case makes "com3" and "COM3" one port. Asking during a load uses up that port's box,
    // so ask only when about to show it.
    const QString key = port.toUpper();
    if (portsBoxed.contains(key))
        return false;
    portsBoxed.insert(key);
    return true;
}

QString PortOpenFailures::logLine(const QString& port, const SerialPort& serial)
{
    QString line = port + QStringLiteral(" cannot be opened");
    if (!serial.failedDevice().isEmpty())
        line += QStringLiteral(": ") + serial.failedDevice();
    if (!serial.openFailure().isEmpty())
        line += QStringLiteral(": ") + serial.openFailure();
    return line;
}

QString PortOpenFailures::boxText(const QString& text, const QString& port, const SerialPort& serial)
{
    if (serial.openFailure().isEmpty())
        return text;
    const QString device = serial.failedDevice().isEmpty() ? QString() : QStringLiteral(" (") + serial.failedDevice() + QLatin1Char(')');
    return text + QStringLiteral("\n\n") + port + device + QStringLiteral(": ") + serial.openFailure();
}
