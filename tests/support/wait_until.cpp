#include "support/wait_until.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    using Steady = std::chrono::steady_clock;
    const auto giveUpAt = Steady::now() + std::chrono::milliseconds(timeoutMs);
    while (!predicate()) {
        if (Steady::now() >= giveUpAt)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool processEventsUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    return waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return predicate();
        },
        timeoutMs);
}
