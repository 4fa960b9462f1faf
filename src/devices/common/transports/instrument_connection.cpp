/*
 * Holds the waiting and reading helpers that connections share, and applies an instrument's line
 * settings each time its serial port opens.
 */
#include "devices/common/transports/instrument_connection.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

bool InstrumentConnection::waitForBytes(int ms)
{
    // A connection with nothing to wait on looks every millisecond.
    QElapsedTimer waited;
    waited.start();
    // Bytes are looked for before the time, so a wait of 0 ms still succeeds when some are already
    // there.
    while (bytesWaiting() <= 0) {
        if (!isOpen() || waited.elapsed() >= ms)
            return false;
        QThread::msleep(1);
    }
    return true;
}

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

QByteArray takeWaiting(InstrumentConnection& link, int most)
{
    // A negative count is taken as nothing waiting. With 250 bytes waiting and most at 200, 200
    // are returned and the rest of the input is dropped.
    const int waiting = std::max(link.bytesWaiting(), 0);
    const QByteArray bytes = link.read(std::min(waiting, most));
    if (waiting > most)
        link.purge(true, false);
    return bytes;
}
