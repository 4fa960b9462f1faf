/*
 * Turns an empty answer into "OK" when answersEveryCommand is set, whatever the request was.
 */
#include "sim/julabo_line.h"

QByteArray JulaboLine::answer(const QByteArray& request)
{
    const QByteArray reply = InProcessLine::answer(request);
    return reply.isEmpty() && answersEveryCommand ? QByteArray("OK\r\n") : reply;
}
