// Cost of one live channel collection with many instrument windows open: it runs
// after every reading of every window, so it must stay far below the time of one
// serial reply (about 10 ms at 9600 baud).

#include "forms/forms.h"
#include "interface/device_registry.h"
#include "logger/datalogger_window.h"
#include "services/text_tables.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int LoggedRows = 8;
// A real instrument window carries some eighty components besides those read here.
constexpr int OtherComponents = 80;

// Half of the windows are baths (setpoint sources named by role words), half are
// readouts (every row a reference candidate, a zero-based current-row label).
Form* makeWindow(int index)
{
    const bool bath = index % 2 == 0;
    auto* window = new Form(bath ? QStringLiteral("THaakeBathWindow") : QStringLiteral("TF150Window"));
    window->setTag(index + 2);
    for (int i = 0; i < OtherComponents; ++i)
        new Label(window, QStringLiteral("Other%1").arg(i));
    auto* grid = new StringGrid(window, QStringLiteral("StringGrid1"));
    grid->setColCount(7);
    grid->setRowCount(LoggedRows + 1);
    for (int row = 1; row <= LoggedRows; ++row) {
        grid->setCell(0, row, bath ? (row == 1 ? QStringLiteral("Setpoint") : QStringLiteral("Proc Var %1").arg(row))
                                   : QStringLiteral("Ch %1").arg(row));
        grid->setCell(1, row, QString::number(20.0 + row * 0.125 + index, 'f', 3));
        grid->setCell(2, row, QStringLiteral("\u00B0C"));
        grid->setCell(3, row, QStringLiteral("10:00:00"));
        grid->setCell(4, row, QStringLiteral("14/12/2026"));
        grid->setCell(5, row, QStringLiteral("TRUE"));
    }
    auto* label = new Label(window, bath ? QStringLiteral("Label196") : QStringLiteral("Label2"));
    label->setCaption(QStringLiteral("1"));
    new Edit(window, QStringLiteral("Edit1"));
    auto* port = new Panel(window, QStringLiteral("Panel1"));
    port->setCaption(QStringLiteral("COM%1").arg(index + 1));
    return window;
}

void BM_CollectDeviceReadings(benchmark::State& state)
{
    const int windows = int(state.range(0));
    auto frame = std::make_unique<MdiFrame>(QStringLiteral("TMainForm"));
    frame->setBounds(0, 0, 1600, 1000);
    std::vector<StringGrid*> grids;
    for (int i = 0; i < windows; ++i)
        grids.push_back(makeWindow(i)->component<StringGrid>(QStringLiteral("StringGrid1")));
    auto* datalogger = new TDataloggerWindow;
    datalogger->ReferenceChannel = 2;
    datalogger->SetpointChannel = 1;

    int tick = 0;
    for (auto _ : state) {
        // One new reading per collection, as when a window has just stored a reply.
        grids[std::size_t(tick % windows)]->setCell(1, 1 + tick % LoggedRows, QString::number(20.0 + (tick % 100) * 0.01, 'f', 3));
        ++tick;
        datalogger->CollectDeviceReadings();
    }
    if (datalogger->liveChannelCount() != windows * LoggedRows)
        state.SkipWithError("not every logged row was collected");
    state.counters["rows"] = windows * LoggedRows;
    state.counters["ns_per_row"] = benchmark::Counter(double(windows * LoggedRows) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CollectDeviceReadings)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitTextTablesWithoutTranslations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
