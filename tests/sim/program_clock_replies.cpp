/*
 * Holds back a simulator's replies and lets them out by the program's clock. catchUp() first gives
 * each newly heard request a due time, then releases or drops, in order, the replies that are due.
 * Requests heard before construction are not stamped, and the destructor ends the holding.
 */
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
        // With 10 requests in all and 3 still recorded, those before index 7 are passed to
        // lateness_ as empty.
        const QByteArray request = stamped_ >= firstHeard ? heard.at(stamped_ - firstHeard) : QByteArray();
        const qint64 lateMs = lateness_(request);
        if (lateMs < 0) {
            due_.push_back({std::max(now, lastDueMs_), true});
            continue;
        }
        // Rounds up to whole milliseconds: 12 bytes at 9600 baud take 12.5, counted as 13.
        const qint64 lineMs = baud_ > 0 ? (sim_.heldReplyBytes(stamped_) * 10000 + baud_ - 1) / baud_ : 0;
        lastDueMs_ = std::max(now + lateMs, lastDueMs_) + lineMs;
        due_.push_back({lastDueMs_, false});
    }
    qint64 sent = sim_.bytesSentInAll();
    // Stops at the first reply not yet due, which keeps the order.
    for (; !due_.empty() && due_.front().ms <= now; ++released_) {
        if (due_.front().lost)
            sim_.dropOldestHeldReply();
        else
            sent += sim_.releaseHeldBytes(-1);
        due_.pop_front();
    }
    return waitUntil([&] { return sim_.bytesSentInAll() >= sent; });
}
