#pragma once

#include "platform/clock.h"

#include <vector>

// The program's waits under manual time, as a fixture's duringWait records them: when each
// began on the program's clock and how many bytes the window had written by then.
class WaitLog {
public:
    struct Wait {
        qint64 atMs;
        qint64 written;
    };

    void record(qint64 written) { waits_.push_back({Clock::monotonicMs(), written}); }
    const std::vector<Wait>& waits() const { return waits_; }
    void clear() { waits_.clear(); }

private:
    std::vector<Wait> waits_;
};
