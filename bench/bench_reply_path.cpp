// Processor time of the reply path: N Julabo baths placed as the palette places them,
// started, polling in-process simulators through the real event loop, with the
// datalogger in front. Every tick of a bath reads one reply, stores it, hands it to
// the datalogger, logs it and sends the next command, so the figures are what the
// program costs per reply and per second of polling.

#include "app/main_form.h"
#include "app/program.h"
#include "devices/baths/julabo_bath_window.h"
#include "devices/common/instrument_connection.h"
#include "forms/forms.h"
#include "interface/device_registry.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

long long replies = 0;
int boxesShown = 0;

// A bath at the far end of the line: every command is answered by the next tick,
// the queries with a temperature that moves in its last digit, the others with a
// short acknowledgement, so each tick of the window handles one reply.
class SimulatedBath : public InstrumentConnection {
public:
    bool open(const QString&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int bytesWaiting() const override { return int(waiting_.size()); }
    QByteArray read(int maxBytes) override
    {
        const QByteArray bytes = waiting_.left(maxBytes);
        waiting_.remove(0, bytes.size());
        return bytes;
    }
    bool write(const QByteArray& bytes) override
    {
        for (char byte : bytes) {
            if (byte != '\r') {
                request_.append(byte);
                continue;
            }
            answer(request_);
            request_.clear();
        }
        return true;
    }
    bool writeEachByte(const QByteArray& bytes) override { return write(bytes); }
    void purge(bool input, bool) override
    {
        if (input)
            waiting_.clear();
    }

private:
    void answer(const QByteArray& request)
    {
        ++replies;
        ++count_;
        if (request == "in_pv_00")
            waiting_ += QByteArray::number(20.0 + (count_ % 50) * 0.01, 'f', 2) + "\r\n";
        else if (request == "in_sp_00")
            waiting_ += "20.00\r\n";
        else
            waiting_ += "OK\r\n";
    }

    bool open_ = false;
    int count_ = 0;
    QByteArray request_;
    QByteArray waiting_;
};

class BenchBath : public TJulaboBathWindow {
public:
    BenchBath() { useConnection(std::make_unique<SimulatedBath>()); }
};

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

TJulaboBathWindow* placeBath(TInterfaceWindow& selector, const QString& port)
{
    TreeNode* portNode = selector.addNode(selector.root(), port);
    const QString device = QStringLiteral("Julabo Calibration Bath");
    selector.setDraggedDeviceName(device);
    selector.selectNode(selector.addNode(portNode, device));
    selector.OpenDeviceForSelectedNode(QString());
    return dynamic_cast<TJulaboBathWindow*>(MainForm->findChildByCaption(device + QStringLiteral(" on ") + port));
}

void BM_ReplyPath(benchmark::State& state)
{
    const int baths = int(state.range(0));
    const bool dataloggerOpen = state.range(1) != 0;
    StartProgram();
    deviceRegistry().registerFactory(QStringLiteral("TJulaboBathWindow"), [] { return new BenchBath(); });
    MainForm->Timer1Timer();
    auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
    QList<TJulaboBathWindow*> windows;
    for (int i = 0; i < baths && selector; ++i)
        if (TJulaboBathWindow* bath = placeBath(*selector, QStringLiteral("COM%1").arg(i + 1)))
            windows << bath;
    for (TJulaboBathWindow* bath : windows)
        bath->Button1Click();
    if (dataloggerOpen)
        MainForm->Datalogger1Click();
    else if (Form* datalogger = MainForm->findChildByCaption(QStringLiteral("Datalogger")))
        datalogger->close();
    // Settles the first paints and layouts before measuring.
    runEventsFor(1000);

    constexpr int RunMs = 3000;
    double cpu = 0;
    double wall = 0;
    long long handled = 0;
    for (auto _ : state) {
        const long long before = replies;
        const double cpuBefore = processSeconds();
        QElapsedTimer clock;
        clock.start();
        runEventsFor(RunMs);
        cpu += processSeconds() - cpuBefore;
        wall += double(clock.nsecsElapsed()) * 1e-9;
        handled += replies - before;
    }
    auto* datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
    if (windows.size() != baths)
        state.SkipWithError("not every bath was placed");
    else if (dataloggerOpen && (!datalogger || datalogger->liveChannelCount() != 2 * baths))
        state.SkipWithError("the datalogger does not show every bath");
    else if (boxesShown > 0)
        state.SkipWithError("a box opened");
    state.counters["replies_per_s"] = double(handled) / wall;
    state.counters["us_per_reply"] = handled > 0 ? cpu * 1e6 / double(handled) : 0;
    state.counters["core_percent"] = 100.0 * cpu / wall;
    EndProgram();
}

BENCHMARK(BM_ReplyPath)
    ->ArgNames({"baths", "datalogger"})
    ->Args({5, 1})
    ->Args({20, 1})
    ->Args({80, 1})
    ->Args({20, 0})
    ->Iterations(1)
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
