/*
 * Allows one failure box per port while a OncePerPort object lives, and words the log line for a
 * failed open.
 */
#include "devices/common/port_open_failures.h"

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
    // Scopes may nest; only the last to end forgets the ports.
    if (--loadsUnderWay == 0)
        portsBoxed.clear();
}

bool PortOpenFailures::boxDue(const QString& port)
{
    if (loadsUnderWay == 0)
        return true;
    // COM3 and com3 count as one port.
    const QString key = port.toUpper();
    if (portsBoxed.contains(key))
        return false;
    portsBoxed.insert(key);
    return true;
}

QString PortOpenFailures::logLine(const QString& port, const SerialPort& serial)
{
    const QString reason = serial.openFailure();
    return port + QStringLiteral(" cannot be opened") + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}
