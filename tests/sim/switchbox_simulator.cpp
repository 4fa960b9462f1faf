#include "sim/switchbox_simulator.h"

SwitchboxSimulator::SwitchboxSimulator() : PtySimulator(QByteArray()) {}

SwitchboxSimulator::~SwitchboxSimulator()
{
    stop();
}

qsizetype SwitchboxSimulator::requestLength(const QByteArray& pending, const QByteArray&)
{
    return pending.size() >= 4 ? 4 : 0;
}

QByteArray SwitchboxSimulator::answer(const QByteArray& request)
{
    bool ok = false;
    const int channel = request.mid(1, 2).toInt(&ok);
    const char bank = request.size() == 4 ? request.at(3) : 0;
    if (request.startsWith('C') && ok && ((channel >= 1 && channel <= 8 && bank == 'R')
                                          || (channel >= 9 && channel <= 16 && bank == 'T')))
        relay_ = channel;
    return {};
}
