#pragma once

// A window's timers run on the program's clock a step at a time, the instrument catching up
// with the clock before every tick: how the late-answer tests drive a window through minutes
// of instrument time in a moment, looking at its rows after every step.

#include "forms/timer.h"
#include "platform/clock.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

class ProgramClockRun {
public:
    static constexpr int stepMs = 100;

    // catchUp lets the instrument go on as the clock did, false when it is stuck (it never
    // heard or answered what it was sent); look sees what the rows show after each step.
    ProgramClockRun(std::function<bool()> catchUp, std::function<void()> look)
        : catchUp_(std::move(catchUp)), look_(std::move(look))
    {
    }

    // The window's timers as the program runs them, the reply reader first. A timer that
    // keeps its beat ticks every interval however long a tick takes; any other counts its
    // interval from when it was enabled.
    void runTimers(Timer* replyReader, std::vector<Timer*> others, bool readerKeepsBeat = false)
    {
        others.insert(others.begin(), replyReader);
        for (Timer* timer : others)
            timers_.push_back({timer, readerKeepsBeat && timer == replyReader});
    }

    // Runs the program for ms of its time, looking at the rows after every step.
    void run(qint64 ms)
    {
        const qint64 until = Clock::monotonicMs() + ms;
        while (Clock::monotonicMs() < until && !stuck_) {
            step();
            look_();
        }
    }

    bool stuck() const { return stuck_; }
    // The instrument goes on as the clock does (a wait of the program, say).
    void catchUp()
    {
        if (!catchUp_())
            stuck_ = true;
    }

private:
    struct RunningTimer {
        Timer* timer;
        bool keepsBeat;
        bool counting = false;
        qint64 dueMs = 0;
    };

    // Moves the clock on to the next tick due or by a step, whichever comes first, and fires
    // the timers due then, each once the instrument has caught up.
    void step()
    {
        catchUp();
        countNewlyEnabled();
        qint64 next = Clock::monotonicMs() + stepMs;
        for (const RunningTimer& t : timers_)
            if (t.counting)
                next = std::min(next, t.dueMs);
        Clock::advanceMs(next - Clock::monotonicMs());
        for (RunningTimer& t : timers_) {
            if (!t.counting || !t.timer->enabled() || t.dueMs > Clock::monotonicMs())
                continue;
            catchUp();
            if (t.timer->onTimer)
                t.timer->onTimer();
            t.dueMs = t.keepsBeat ? t.dueMs + t.timer->interval() : Clock::monotonicMs() + t.timer->interval();
        }
        countNewlyEnabled();
    }
    // A timer enabled since the last look counts its interval from now; a stopped one does not count.
    void countNewlyEnabled()
    {
        for (RunningTimer& t : timers_) {
            if (t.timer->enabled() && !t.counting)
                t.dueMs = Clock::monotonicMs() + t.timer->interval();
            t.counting = t.timer->enabled();
        }
    }

    std::function<bool()> catchUp_;
    std::function<void()> look_;
    std::vector<RunningTimer> timers_;
    bool stuck_ = false;
};
