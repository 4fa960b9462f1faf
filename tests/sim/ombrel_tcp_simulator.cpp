/*
 * Cuts the pending bytes at each CR, records and answers each request, and leaves an unfinished
 * one for later.
 */
#include "sim/ombrel_tcp_simulator.h"

QList<QByteArray> OmbrelTcpSimulator::answer(QByteArray& pending)
{
    QList<QByteArray> answers;
    for (qsizetype end = pending.indexOf('\r'); end >= 0; end = pending.indexOf('\r')) {
        const QByteArray request = pending.left(end);
        pending.remove(0, end + 1);
        requests << request;
        answers << instrument.answer(request);
    }
    return answers;
}
