// Processor time of the reply path: N Julabo baths placed as the palette places them,
// started and polling in-process simulators through the real event loop, with the
// datalogger in front. Every poll tick of a bath reads one reply, stores it, hands it
// to the datalogger, logs it and sends the next command, so the figures are what the
// program costs per reply and per second of polling. The same windows before Start
// give the idle cost, which the net figure per reply leaves out.

#include "app/main_form.h"
#include "app/program.h"
#include "app/screen_width.h"
#include "devices/baths/julabo_bath_window.h"
#include "forms/forms.h"
#include "interface/device_registry.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"
#include "sim/julabo_line.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <vector>

namespace {

std::vector<JulaboLine*> lines;
int boxesShown = 0;

// A bath whose readings keep moving in their last digit and that answers every command.
class BenchBath : public TJulaboBathWindow {
public:
    BenchBath()
    {
        auto line = std::make_unique<JulaboLine>();
        line->answersEveryCommand = true;
        line->bath.driftStep = 0.01;
        line->bath.setpoint = 1000;
        lines.push_back(line.get());
        useConnection(std::move(line));
    }
};

long long repliesSoFar()
{
    long long sum = 0;
    for (const JulaboLine* line : lines)
        sum += line->replies;
    return sum;
}

// No box may open in a run; one that would is counted and answered at once.
class QuietDialogs : public Dialogs {
public:
    void information(const QString&, const QString&) override { ++boxesShown; }
    void warning(const QString&, const QString&) override { ++boxesShown; }
    void error(const QString&, const QString&) override { ++boxesShown; }
    DialogButton question(const QString&, const QList<DialogButton>& buttons, const QString&) override
    {
        ++boxesShown;
        return buttons.isEmpty() ? DialogButton::Cancel : buttons.last();
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return {}; }
};

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Stretch {
    double cpu = 0;    // processor seconds
    double wall = 0;   // seconds
    long long replies = 0;
    long long wakeUps = 0;   // times the event loop went to sleep and woke again
};

// One stretch of the event loop, apart so a profiler can be told to look at it alone.
[[gnu::noinline]] Stretch pollFor(int ms)
{
    Stretch s;
    const long long before = repliesSoFar();
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&s] { ++s.wakeUps; });
    const double cpuBefore = processSeconds();
    QElapsedTimer clock;
    clock.start();
    runEventsFor(ms);
    s.cpu = processSeconds() - cpuBefore;
    QObject::disconnect(counting);
    s.wall = double(clock.nsecsElapsed()) * 1e-9;
    s.replies = repliesSoFar() - before;
    return s;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

TJulaboBathWindow* placeBath(TInterfaceWindow& selector, const QString& port)
{
    TreeNode* portNode = selector.addNode(selector.root(), port);
    const QString device = QStringLiteral("Julabo Calibration Bath");
    selector.setDraggedDeviceName(device);
    selector.selectNode(selector.addNode(portNode, device));
    selector.OpenDeviceForSelectedNode(QString());
    return dynamic_cast<TJulaboBathWindow*>(MainForm->findChildByCaption(device + QStringLiteral(" on ") + port));
}

int envMs(const char* name, int fallback)
{
    const int ms = qEnvironmentVariableIntValue(name);
    return ms > 0 ? ms : fallback;
}

void BM_ReplyPath(benchmark::State& state)
{
    const int baths = int(state.range(0));
    const bool dataloggerOpen = state.range(1) != 0;
    const int stretchMs = envMs("BENCH_STRETCH_MS", 2000);
    lines.clear();
    // The screen of a laboratory PC, so the datalogger shows as many rows as it would there.
    setScreenWidthOverride(1920);
    StartProgram();
    MainForm->setBounds(0, 0, 1920, 1080);
    deviceRegistry().registerFactory(QStringLiteral("TJulaboBathWindow"), [] { return new BenchBath(); });
    MainForm->Timer1Timer();
    auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
    QList<TJulaboBathWindow*> windows;
    for (int i = 0; i < baths && selector; ++i)
        if (TJulaboBathWindow* bath = placeBath(*selector, QStringLiteral("COM%1").arg(i + 1)))
            windows << bath;
    if (dataloggerOpen)
        MainForm->Datalogger1Click();
    else if (Form* datalogger = MainForm->findChildByCaption(QStringLiteral("Datalogger")))
        datalogger->close();
    // Settles the first paints and layouts, then the windows stand idle before Start.
    runEventsFor(1000);
    const Stretch idle = pollFor(stretchMs);
    for (TJulaboBathWindow* bath : windows)
        bath->Button1Click();
    runEventsFor(1000);

    // Stretches of polling; the median stretch stands for the run, so a stretch that
    // another process on the machine slowed down does not.
    std::vector<double> corePercent;
    std::vector<double> usPerReply;
    std::vector<double> netUsPerReply;
    std::vector<double> repliesPerSecond;
    std::vector<double> wakeUpsPerSecond;
    const double idlePerSecond = idle.cpu / idle.wall;
    for (auto _ : state) {
        const Stretch s = pollFor(stretchMs);
        const double replies = double(std::max<long long>(s.replies, 1));
        corePercent.push_back(100.0 * s.cpu / s.wall);
        usPerReply.push_back(1e6 * s.cpu / replies);
        netUsPerReply.push_back(1e6 * std::max(0.0, s.cpu - idlePerSecond * s.wall) / replies);
        repliesPerSecond.push_back(double(s.replies) / s.wall);
        wakeUpsPerSecond.push_back(double(s.wakeUps) / s.wall);
    }
    auto* datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
    if (int(windows.size()) != baths)
        state.SkipWithError("not every bath was placed");
    else if (dataloggerOpen && (!datalogger || datalogger->liveChannelCount() != 2 * baths))
        state.SkipWithError("the datalogger does not show every bath");
    else if (boxesShown > 0)
        state.SkipWithError("a box opened");
    state.counters["replies_per_s"] = median(repliesPerSecond);
    state.counters["core_percent"] = median(corePercent);
    state.counters["idle_percent"] = 100.0 * idlePerSecond;
    state.counters["wakeups_per_s"] = median(wakeUpsPerSecond);
    if (baths > 0) {
        state.counters["us_per_reply"] = median(usPerReply);
        state.counters["net_us_per_reply"] = median(netUsPerReply);
    }
    if (dataloggerOpen && datalogger)
        state.counters["rows_shown"] = datalogger->DataGrid->viewport()->height() / datalogger->DataGrid->defaultRowHeight();
    EndProgram();
    setScreenWidthOverride(std::nullopt);
}

BENCHMARK(BM_ReplyPath)
    ->ArgNames({"baths", "datalogger"})
    ->Args({0, 1})
    ->Args({5, 1})
    ->Args({20, 1})
    ->Args({80, 1})
    ->Args({20, 0})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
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
