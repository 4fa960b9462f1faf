/*
 * Measures silence from one monotonic stamp; exactly at the time-out remainingMs() is already 0
 * while expired() is still false, becoming true a millisecond later.
 */
#include "devices/common/engine/reply_watchdog.h"

#include "platform/clock.h"

#include <algorithm>

void ReplyWatchdog::stamp()
{
    stamped_ = true;
    lastSendMs_ = Clock::monotonicMs();
    lastSendTime_ = Clock::now();
}

bool ReplyWatchdog::expired() const
{
    return !stamped_ || Clock::monotonicMs() > lastSendMs_ + timeoutMs_;
}

qint64 ReplyWatchdog::remainingMs() const
{
    if (!stamped_)
        return 0;
    return std::max<qint64>(lastSendMs_ + timeoutMs_ - Clock::monotonicMs(), 0);
}
