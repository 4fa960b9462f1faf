// Processor time of the reply path: N Julabo baths placed as the palette places them,
// started and polling in-process simulators through the real event loop, with the
// datalogger in front. Every poll tick of a bath reads one reply, stores it, hands it
// to the datalogger, logs it and sends the next command, so the figures are what the
// program costs per reply and per second of polling. The same windows before Start
// give the idle cost, which the net figure per reply leaves out.

#include "app/main_form.h"
#include "app/program.h"
#include "devices/baths/julabo_bath_window.h"
#include "forms/forms.h"
#include "interface/device_registry.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "reply_bench.h"
#include "services/screen_width.h"
#include "sim/julabo_line.h"

#include <memory>
#include <vector>

namespace {

std::vector<JulaboLine*> lines;

// A bath whose readings keep moving in their last digit and that answers every command.
class BenchBath : public TJulaboBathWindow {
public:
    BenchBath()
    {
        auto line = std::make_unique<JulaboLine>();
        line->bath.answersEveryCommand = true;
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
    StretchFigures figures(pollFor(stretchMs, repliesSoFar));
    for (TJulaboBathWindow* bath : windows)
        bath->Button1Click();
    runEventsFor(1000);

    figures.poll(state, stretchMs, repliesSoFar);
    auto* datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
    if (int(windows.size()) != baths)
        state.SkipWithError("not every bath was placed");
    else if (dataloggerOpen && (!datalogger || datalogger->liveChannelCount() != 2 * baths))
        state.SkipWithError("the datalogger does not show every bath");
    else if (boxesShown() > 0)
        state.SkipWithError("a box opened");
    figures.report(state, baths > 0);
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
    return runReplyBenchmarks(argc, argv);
}
