/*
 * Measures what the event loop costs in processor time while a benchmark lets it run. A stretch
 * runs the loop for a fixed time and takes the difference of clocks and reply counts around it.
 * The first, idle stretch sets the baseline when the figures are constructed; later stretches are
 * added one per iteration, and the report reduces them to medians. All of it needs the application
 * and quiet dialogs that the runner sets up before any benchmark starts.
 */
#include "reply_bench.h"

#include "platform/app_paths.h"
#include "platform/dialogs.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <memory>

namespace {

int shown = 0;

// Message boxes and questions raise the count; inputs and file or folder choosers return empty as
// if cancelled, and a choice keeps its preselected entry, all uncounted.
class QuietDialogs : public Dialogs {
public:
    void information(const QString&, const QString&) override { ++shown; }
    void warning(const QString&, const QString&) override { ++shown; }
    void error(const QString&, const QString&) override { ++shown; }
    DialogButton question(const QString&, const QList<DialogButton>& buttons, const QString&,
                          std::optional<DialogButton>) override
    {
        ++shown;
        return buttons.isEmpty() ? DialogButton::Cancel : buttons.last();
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return {}; }
    int choice(const QString&, const QString&, const QStringList&, int selected) override { return selected; }
};

double processSeconds()
{
    // This clock sums the processor time of every thread in the process, user and kernel together.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double kernelSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
}

// Taken by value, so sorting leaves the caller's stretches in order. An even count gives the upper
// middle: of four values, the third.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int boxesShown()
{
    return shown;
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Stretch pollFor(int ms, const std::function<long long()>& repliesSoFar)
{
    Stretch s;
    const long long before = repliesSoFar();
    // The lambda holds a reference to the local stretch, so it must be disconnected before the
    // function returns.
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&s] { ++s.wakeUps; });
    const double kernelBefore = kernelSeconds();
    // Read last before the run and first after it, so the kernel time readings stay out of the
    // figure.
    const double cpuBefore = processSeconds();
    QElapsedTimer clock;
    clock.start();
    runEventsFor(ms);
    s.cpu = processSeconds() - cpuBefore;
    s.kernel = kernelSeconds() - kernelBefore;
    QObject::disconnect(counting);
    s.wall = double(clock.nsecsElapsed()) * 1e-9;
    s.replies = repliesSoFar() - before;
    return s;
}

int envMs(const char* name, int fallback)
{
    // An unset or non-numeric variable reads as 0, so it takes the fallback, as do zero and
    // negative values.
    const int ms = qEnvironmentVariableIntValue(name);
    return ms > 0 ? ms : fallback;
}

[[gnu::noinline]] void StretchFigures::poll(benchmark::State& state, int ms, const std::function<long long()>& repliesSoFar)
{
    for (auto _ : state)
        add(pollFor(ms, repliesSoFar));
}

void StretchFigures::add(const Stretch& s)
{
    // At least 1, so a stretch without replies does not divide by zero.
    const double replies = double(std::max<long long>(s.replies, 1));
    replies_ += s.replies;
    corePercent_.push_back(100.0 * s.cpu / s.wall);
    kernelPercent_.push_back(100.0 * s.kernel / s.wall);
    usPerReply_.push_back(1e6 * s.cpu / replies);
    // With 0.02 idle seconds per second, a 2 s stretch using 0.1 s for 60 replies nets 0.06 s, or
    // 1000 us each.
    netUsPerReply_.push_back(1e6 * std::max(0.0, s.cpu - idlePerSecond_ * s.wall) / replies);
    repliesPerSecond_.push_back(double(s.replies) / s.wall);
    wakeUpsPerSecond_.push_back(double(s.wakeUps) / s.wall);
}

void StretchFigures::report(benchmark::State& state, bool perReply) const
{
    state.counters["replies"] = double(replies_);
    state.counters["replies_per_s"] = median(repliesPerSecond_);
    state.counters["core_percent"] = median(corePercent_);
    state.counters["kernel_percent"] = median(kernelPercent_);
    state.counters["idle_percent"] = 100.0 * idlePerSecond_;
    state.counters["wakeups_per_s"] = median(wakeUpsPerSecond_);
    if (perReply) {
        state.counters["us_per_reply"] = median(usPerReply_);
        state.counters["net_us_per_reply"] = median(netUsPerReply_);
    }
}

int runReplyBenchmarks(int argc, char** argv)
{
    // Qt reads the platform when the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    setExecutableFolder(folder.path());
    setDialogs(std::make_unique<QuietDialogs>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
