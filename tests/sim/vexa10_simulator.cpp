/*
 * Answers the poll byte 0xFC with the line a test has set and any other byte with silence;
 * requests are cut one byte long, so stray bytes cannot hide a poll.
 */
#include "sim/vexa10_simulator.h"

Vexa10Simulator::Vexa10Simulator() : PtySimulator(QByteArray()) {}

Vexa10Simulator::~Vexa10Simulator()
{
    stop();
}

void Vexa10Simulator::setLine(const QByteArray& line)
{
    update([&] { line_ = line; });
}

qsizetype Vexa10Simulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    return pending.isEmpty() ? 0 : 1;
}

QByteArray Vexa10Simulator::answer(const QByteArray& request)
{
    return request == QByteArray(1, char(0xFC)) ? line_ : QByteArray();
}
