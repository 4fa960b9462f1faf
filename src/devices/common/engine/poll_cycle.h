#pragma once

#include <functional>

// The poll step of an instrument window: which command is sent next or whose
// answer is awaited. Steps a window leaves out (channels switched off) are
// skipped when the step advances.
class PollCycle {
public:
    explicit PollCycle(int stepCount = 1) { setStepCount(stepCount); }

    void setStepCount(int count) { count_ = count < 1 ? 1 : count; }
    int stepCount() const { return count_; }
    void setSkip(std::function<bool(int step)> skip) { skip_ = std::move(skip); }

    int step() const { return step_; }
    void reset(int step = 0) { step_ = step; }
    // The next step in use, wrapping to 0 after the last.
    void advance()
    {
        for (int tries = 0; tries < count_; ++tries) {
            step_ = step_ + 1 >= count_ ? 0 : step_ + 1;
            if (!skip_ || !skip_(step_))
                return;
        }
    }

private:
    int count_ = 1;
    int step_ = 0;
    std::function<bool(int)> skip_;
};
