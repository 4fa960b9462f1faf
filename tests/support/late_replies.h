#pragma once

#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "support/wait_until.h"

#include <QtGlobal>
#include <cstddef>
#include <vector>

// An instrument that answers each request a set time after it heard it, on the program's
// clock: the simulator holds every reply, and the test lets go what is due whenever the
// program waits.
class LateReplies {
public:
    explicit LateReplies(PtySimulator& sim) : sim_(sim) {}

    // From now on each request is answered lateMs after it was heard.
    void start(int lateMs)
    {
        lateMs_ = lateMs;
        sim_.holdReplies(true);
        firstHeld_ = sim_.requestsInAll();
        heardAt_.clear();
        released_ = 0;
    }
    bool started() const { return lateMs_ >= 0; }

    // Stamps the requests heard since with the program's time now and lets go the replies
    // that are due; true once something went out (the caller waits for it at the port).
    bool releaseDue()
    {
        if (lateMs_ < 0)
            return false;
        const qint64 now = Clock::monotonicMs();
        while (firstHeld_ + int(heardAt_.size()) < sim_.requestsInAll())
            heardAt_.push_back(now);
        std::size_t due = released_;
        while (due < heardAt_.size() && heardAt_[due] + lateMs_ <= now)
            ++due;
        if (due == released_)
            return false;
        released_ = due;
        const qint64 sent = sim_.bytesSentInAll() + sim_.releaseRepliesBefore(firstHeld_ + int(due));
        waitUntil([&] { return sim_.bytesSentInAll() >= sent; });
        return true;
    }

private:
    PtySimulator& sim_;
    int lateMs_ = -1;
    int firstHeld_ = 0;
    std::vector<qint64> heardAt_;   // program time each held request was heard
    std::size_t released_ = 0;
};
