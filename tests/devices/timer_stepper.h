#pragma once

#include "devices/common/frames/instrument_window.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "support/instrument_answers.h"
#include "support/wait_until.h"

#include <functional>
#include <map>
#include <vector>

// Runs a window's timers on the program's clock: each step moves the clock on and fires
// every enabled timer whose interval has passed since it was enabled or last fired. The
// window's reply reader first waits for the simulator's answer to be in the port, or, where
// the test says so, each timer first waits for what the world outside has to do.
class TimerStepper {
public:
    TimerStepper(InstrumentWindow* window, std::vector<std::pair<Timer*, std::function<void()>>> timers,
                 int stepMs = 100)
        : window_(window), timers_(std::move(timers)), stepMs_(stepMs)
    {
    }

    void step()
    {
        Clock::advanceMs(stepMs_);
        // A timer another one enables during this step starts counting at the next.
        std::vector<bool> counting;
        for (auto& [timer, fire] : timers_) {
            counting.push_back(timer->enabled());
            if (!timer->enabled())
                age_[timer] = 0;
        }
        for (std::size_t i = 0; i < timers_.size(); ++i) {
            auto& [timer, fire] = timers_[i];
            if (!counting[i] || !timer->enabled())
                continue;
            if ((age_[timer] += stepMs_) < timer->interval())
                continue;
            age_[timer] = 0;
            if (beforeFiring)
                beforeFiring();
            else if (timer == window_->pollTimer)
                waitForInstrumentAnswers(*window_);
            fire();
        }
    }
    // Steps until done holds, at most maxMs of program time; whether it held.
    bool runUntil(const std::function<bool()>& done, int maxMs = 60000)
    {
        for (int t = 0; t < maxMs && !done(); t += stepMs_)
            step();
        return done();
    }

    // Runs before each timer fires instead of the reply reader's wait.
    std::function<void()> beforeFiring;

private:
    InstrumentWindow* window_;
    std::vector<std::pair<Timer*, std::function<void()>>> timers_;
    std::map<Timer*, int> age_;
    int stepMs_;
};

// Waits until the simulator has heard everything the window wrote and its answers wait in
// the port: a purge the window makes next drops them as it would on a real line, where
// seconds pass in between. Whatever was written last (a request or a command answered by
// nothing), so no step waits out a bound for an answer that never comes.
inline void waitUntilHeard(PtySimulator& sim)
{
    sim.waitUntilLineHeard();
}
