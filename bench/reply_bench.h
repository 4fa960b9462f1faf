#pragma once

// What the reply-path benchmarks share: stretches of the real event loop measured in
// processor time, the figures made of them, and the program's quiet dialogs.

#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

struct Stretch {
    double cpu = 0;    // processor seconds
    double kernel = 0; // of them, in the kernel (waking, sleeping, reading and writing lines)
    double wall = 0;   // seconds
    long long replies = 0;
    long long wakeUps = 0;   // times the event loop went to sleep and woke again
};

// One stretch of ms of the event loop; repliesSoFar counts the replies given until then.
Stretch pollFor(int ms, const std::function<long long()>& repliesSoFar);
void runEventsFor(int ms);
// A time in milliseconds from the environment, or the fallback.
int envMs(const char* name, int fallback);
// Boxes the program opened in a run (each answered at once).
int boxesShown();

// The figures of the stretches polled, each the median stretch's, so a stretch that
// another process on the machine slowed down does not stand for the run; the idle
// stretch before Start gives the cost the net figure per reply leaves out.
class StretchFigures {
public:
    explicit StretchFigures(const Stretch& idle) : idlePerSecond_(idle.cpu / idle.wall) {}
    // A stretch of ms for each of the state's iterations. Apart, so a profiler can be
    // told to count these alone (the replies counter says how many replies they took).
    void poll(benchmark::State& state, int ms, const std::function<long long()>& repliesSoFar);
    void add(const Stretch& s);
    // replies, replies_per_s, core_percent, kernel_percent (the kernel's part of
    // core_percent), idle_percent, wakeups_per_s and, with
    // perReply, us_per_reply and net_us_per_reply.
    void report(benchmark::State& state, bool perReply) const;

private:
    double idlePerSecond_;
    long long replies_ = 0;
    std::vector<double> corePercent_;
    std::vector<double> kernelPercent_;
    std::vector<double> usPerReply_;
    std::vector<double> netUsPerReply_;
    std::vector<double> repliesPerSecond_;
    std::vector<double> wakeUpsPerSecond_;
};

// Runs the executable's benchmarks in an offscreen application with a folder of its
// own, where no box may open: one that would is counted and answered at once.
int runReplyBenchmarks(int argc, char** argv);
