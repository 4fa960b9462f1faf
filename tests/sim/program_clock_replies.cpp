#include "sim/program_clock_replies.h"

#include "platform/clock.h"
#include "support/wait_until.h"

#include <algorithm>
#include <utility>

ProgramClockReplies::ProgramClockReplies(PtySimulator& sim, Lateness lateness, int baud)
    : sim_(sim), lateness_(std::move(lateness)), baud_(baud), stamped_(sim.requestsInAll()), released_(stamped_)
{
    sim_.holdReplies(true);
}

ProgramClockReplies::~ProgramClockReplies()
{
    sim_.holdReplies(false);
}

bool ProgramClockReplies::catchUp(qint64 bytesWritten)
{
    if (!sim_.waitUntilAnswered(bytesWritten))
        return false;
    const qint64 now = Clock::monotonicMs();
    const QList<QByteArray> heard = sim_.requests();
    const int inAll = sim_.requestsInAll();
    // The records may have been cleared since: heard holds the last requests of all.
    const int firstHeard = inAll - int(heard.size());
    for (; stamped_ < inAll; ++stamped_) {
        const QByteArray request = stamped_ >= firstHeard ? heard.at(stamped_ - firstHeard) : QByteArray();
        const qint64 lineMs = baud_ > 0 ? (sim_.heldReplyBytes(stamped_) * 10000 + baud_ - 1) / baud_ : 0;
        lastDueMs_ = std::max(now + lateness_(request), lastDueMs_) + lineMs;
        due_.push_back(lastDueMs_);
    }
    int due = released_;
    while (!due_.empty() && due_.front() <= now) {
        due_.pop_front();
        ++due;
    }
    if (due == released_)
        return true;
    released_ = due;
    const qint64 sentBefore = sim_.bytesSentInAll();
    const qint64 sent = sentBefore + sim_.releaseRepliesBefore(due);
    return waitUntil([&] { return sim_.bytesSentInAll() >= sent; });
}
