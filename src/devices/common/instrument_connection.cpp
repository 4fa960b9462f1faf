#include "devices/common/instrument_connection.h"

bool SerialConnection::open(const QString& where)
{
    // Opening closes the handle of an earlier start first.
    if (!port_.open(where))
        return false;
    port_.configure(setup_.line);
    if (setup_.raiseRts)
        port_.setRts(true);
    if (setup_.raiseDtr)
        port_.setDtr(true);
    if (setup_.setQueueSizes)
        port_.setQueueSizes(2048, 2048);
    return true;
}
