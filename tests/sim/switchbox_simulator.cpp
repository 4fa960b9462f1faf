/*
 * Takes four-byte relay selections without replying, and lets a test block until a given relay is
 * selected. answer() stores the relay under relayMutex_ and then notifies; waitForRelay() checks
 * it under the same mutex, so no change is lost between its check and its sleep.
 */
#include "sim/switchbox_simulator.h"

#include <chrono>

SwitchboxSimulator::SwitchboxSimulator() : PtySimulator(QByteArray()) {}

SwitchboxSimulator::~SwitchboxSimulator()
{
    // Stops while the mutex and condition variable that answer() uses still exist.
    stop();
}

bool SwitchboxSimulator::waitForRelay(int relay, int timeoutMs) const
{
    std::unique_lock lock(relayMutex_);
    // Returns at once if the relay is already selected, and false if it is not by the timeout.
    return relayChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return relay_ == relay; });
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
                                          || (channel >= 9 && channel <= 16 && bank == 'T'))) {
        {
            std::lock_guard lock(relayMutex_);
            relay_ = channel;
        }
        relayChanged_.notify_all();
    }
    return {};
}
