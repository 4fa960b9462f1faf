// Processor time of the reply path across the families of instrument windows:
// twenty-four windows placed as the palette places them (two thermometers each with a PRT
// switchbox its own Add placed), started and polling in-process instruments through
// the real event loop, with the datalogger open. Each window talks to the model of
// its instrument on the port it was placed on, answered at once on the program's
// thread, so the figures are what the program costs per reply and per second of
// polling. Every window polls at the pace its own timers set, so core_percent is the
// share of one core at the instruments' own rates; the run prints each window's
// running timers and the replies per second its instrument gave. The same windows
// before Start give the idle cost, which the net figure per reply leaves out.

#include "app/main_form.h"
#include "app/program.h"
#include "devices/baths/accutherm_ftb_window.h"
#include "devices/baths/fluke6109_window.h"
#include "devices/baths/haake_bath_window.h"
#include "devices/baths/hart7012_window.h"
#include "devices/baths/julabo_bath_window.h"
#include "devices/baths/kambic_bath_window.h"
#include "devices/baths/wika_bath_window.h"
#include "devices/common/codecs/ei_bisynch.h"
#include "devices/controllers/eurotherm2000_window.h"
#include "devices/controllers/mensor_cpc3000_window.h"
#include "devices/controllers/rckfb900_window.h"
#include "devices/precision/ombrel_window.h"
#include "devices/precision/pyxant_window.h"
#include "devices/precision/vexa10_window.h"
#include "devices/precision/vexa2_window.h"
#include "devices/readouts/anville415_window.h"
#include "devices/readouts/dostmann4200_window.h"
#include "devices/readouts/dostmann600_window.h"
#include "devices/readouts/jofra_dti_window.h"
#include "devices/switchbox/cropico3001_window.h"
#include "devices/switchbox/martel3001_window.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/tempmaster_window.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/forms.h"
#include "forms/timer.h"
#include "interface/device_registry.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "reply_bench.h"
#include "services/screen_width.h"
#include "sim/bisynch_modbus_models.h"
#include "sim/in_process_line.h"
#include "sim/julabo_bath_model.h"
#include "sim/precision_models.h"
#include "sim/readout_models.h"
#include "sim/setpoint_models.h"
#include "sim/switchbox_models.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------- the bench

// The instrument on each port, and the lines the windows opened.
class BenchLine;
std::map<QString, std::unique_ptr<InstrumentModel>> instruments;
std::vector<BenchLine*> lines;

// A window's line: it reaches the instrument on the port the window opens.
class BenchLine : public InProcessLine {
public:
    BenchLine() { lines.push_back(this); }
    ~BenchLine() override { std::erase(lines, this); }

    QString port;

    bool open(const QString& where) override
    {
        port = where;
        const auto found = instruments.find(where);
        setModel(found == instruments.end() ? nullptr : found->second.get());
        return InProcessLine::open(where);
    }
};

// A window of the class the registry creates, talking through a bench line.
template <class Window>
class OnBenchLine : public Window {
public:
    OnBenchLine() { this->useConnection(std::make_unique<BenchLine>()); }
};

template <class Window>
void createOnBenchLines(const char* className)
{
    deviceRegistry().registerFactory(QString::fromLatin1(className), [] { return new OnBenchLine<Window>(); });
}

void createEveryWindowOnBenchLines()
{
    createOnBenchLines<TJulaboBathWindow>("TJulaboBathWindow");
    createOnBenchLines<THaakeBathWindow>("THaakeBathWindow");
    createOnBenchLines<THart7012Window>("THart7012Window");
    createOnBenchLines<TFluke6109WellWindow>("TFluke6109WellWindow");
    createOnBenchLines<TEurotherm2000Window>("TEurotherm2000Window");
    createOnBenchLines<TRCKFB900Window>("TRCKFB900Window");
    createOnBenchLines<TAccuthermFTBWindow>("TAccuthermFTBWindow");
    createOnBenchLines<TWIKABathWindow>("TWIKABathWindow");
    createOnBenchLines<TKambicBathWindow>("TKambicBathWindow");
    createOnBenchLines<TMensorCPC3000Window>("TMensorCPC3000Window");
    createOnBenchLines<TVexa7Window>("TVexa7Window");
    createOnBenchLines<TMartel3001Window>("TMartel3001Window");
    createOnBenchLines<TCropico3001Window>("TCropico3001Window");
    createOnBenchLines<TTempmasterWindow>("TTempmasterWindow");
    createOnBenchLines<TSwitchboxWindow>("TSwitchboxWindow");
    createOnBenchLines<TOmbrelWindow>("TOmbrelWindow");
    createOnBenchLines<TPyxantWindow>("TPyxantWindow");
    createOnBenchLines<TVexa2Window>("TVexa2Window");
    createOnBenchLines<TVexa10Window>("TVexa10Window");
    createOnBenchLines<TDostmann4200Window>("TDostmann4200Window");
    createOnBenchLines<TDostmann600Window>("TDostmann600Window");
    createOnBenchLines<TJofraDTIWindow>("TJofraDTIWindow");
    createOnBenchLines<TAnville415Window>("TAnville415Window");
}

template <class Model>
Model& instrumentOn(const QString& port)
{
    auto model = std::make_unique<Model>();
    Model& placed = *model;
    instruments[port] = std::move(model);
    return placed;
}

ModbusRtuInstrument& registersOn(const QString& port, std::initializer_list<std::pair<quint16, quint16>> values)
{
    ModbusRtuInstrument& model = instrumentOn<ModbusRtuInstrument>(port);
    for (const auto& [address, value] : values)
        model.setRegister(1, address, value);
    return model;
}

// What a palette drop places and what is on its port.
struct Placement {
    QString device;
    QString port;
};

// Twenty-two instruments on their ports, and the two switchboxes the thermometers on
// COM11 and COM12 add on COM21 and COM22.
std::vector<Placement> setUpInstruments()
{
    instruments.clear();
    auto& julabo = instrumentOn<JulaboBathModel>(QStringLiteral("COM1"));
    // Readings that keep moving in their last digit, and a reply at every tick.
    julabo.answersEveryCommand = true;
    julabo.driftStep = 0.01;
    julabo.setpoint = 1000;
    instrumentOn<HaakeInstrument>(QStringLiteral("COM2"));
    instrumentOn<Hart7012Instrument>(QStringLiteral("COM3"));
    instrumentOn<FlukeWellInstrument>(QStringLiteral("COM4"));
    auto& eurotherm = instrumentOn<EiBisynchInstrument>(QStringLiteral("COM5"));
    eurotherm.setValue(EiBisynch::defaultAddress, "PV", "23.5");
    eurotherm.setValue(EiBisynch::defaultAddress, "SL", "25.0");
    registersOn(QStringLiteral("COM6"), {{0x0003, 500}, {0x0000, 215}});
    registersOn(QStringLiteral("COM7"), {{0x1001, 250}, {0x1000, 248}});
    registersOn(QStringLiteral("COM8"), {{0x2801, 1}, {0x2802, 200}, {0x0200, 195}, {0x0201, 1}});
    instrumentOn<KambicInstrument>(QStringLiteral("COM9"));
    instrumentOn<MensorInstrument>(QStringLiteral("COM10")).temperature = 100.0;
    const SwitchboxInstrument& vexa7Box = instrumentOn<SwitchboxInstrument>(QStringLiteral("COM21"));
    instrumentOn<Vexa7Instrument>(QStringLiteral("COM11")).boxes['A'] = &vexa7Box;
    const SwitchboxInstrument& martelBox = instrumentOn<SwitchboxInstrument>(QStringLiteral("COM22"));
    instrumentOn<Martel3001Instrument>(QStringLiteral("COM12")).boxes['R'] = &martelBox;
    instrumentOn<Cropico3001Instrument>(QStringLiteral("COM13"));
    instrumentOn<TempmasterInstrument>(QStringLiteral("COM14"));
    instrumentOn<OmbrelInstrument>(QStringLiteral("COM15"));
    instrumentOn<PyxantInstrument>(QStringLiteral("COM16"));
    instrumentOn<Vexa2Instrument>(QStringLiteral("COM17"));
    instrumentOn<Vexa10Instrument>(QStringLiteral("COM18"));
    instrumentOn<DostmannInstrument>(QStringLiteral("COM19"));
    // The Dostmann 600 is polled and answers as the Vexa-10 does.
    instrumentOn<Vexa10Instrument>(QStringLiteral("COM20"));
    instrumentOn<JofraDtiInstrument>(QStringLiteral("COM23"));
    instrumentOn<AnvilleInstrument>(QStringLiteral("COM24"));
    return {
        {QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM1")},
        {QStringLiteral("Haake B7 Liquid Bath"), QStringLiteral("COM2")},
        {QStringLiteral("Hart 7012 Calibration Bath"), QStringLiteral("COM3")},
        {QStringLiteral("Fluke 6109A/7109A Portable Bath"), QStringLiteral("COM4")},
        {QStringLiteral("Eurotherm PID"), QStringLiteral("COM5")},
        {QStringLiteral("RKC-FB900"), QStringLiteral("COM6")},
        {QStringLiteral("Accurate Thermal FTB"), QStringLiteral("COM7")},
        {QStringLiteral("WIKA Calibration Bath"), QStringLiteral("COM8")},
        {QStringLiteral("Kambic OB Bath"), QStringLiteral("COM9")},
        {QStringLiteral("Mensor CPC3000"), QStringLiteral("COM10")},
        {QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM11")},
        {QStringLiteral("Martel 3001"), QStringLiteral("COM12")},
        {QStringLiteral("Cropico 3001"), QStringLiteral("COM13")},
        {QStringLiteral("Labfacility Tempmaster"), QStringLiteral("COM14")},
        {QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("COM15")},
        {QStringLiteral("Dravenor Pyxant"), QStringLiteral("COM16")},
        {QStringLiteral("Dravenor Vexa-2"), QStringLiteral("COM17")},
        {QStringLiteral("Dravenor Vexa -10"), QStringLiteral("COM18")},
        {QStringLiteral("Dostmann ATP4200"), QStringLiteral("COM19")},
        {QStringLiteral("Dostmann 600"), QStringLiteral("COM20")},
        {QStringLiteral("Jofra DTI-1000"), QStringLiteral("COM23")},
        {QStringLiteral("Anville 425"), QStringLiteral("COM24")},
    };
}

// The masters and the ports on which their own Add places a PRT switchbox in front of input A.
const std::pair<const char*, const char*> boxAdds[] = {{"Dravenor Vexa-7 on COM11", "COM21"},
                                                       {"Martel 3001 on COM12", "COM22"}};

// ---------------------------------------------------------------- measuring

// The rates the figures stand for: each window's running timers as the window set them
// up, and the replies its instrument gave per second while polling.
void printPollRates(const std::vector<Placement>& placements, const std::map<QString, long long>& before,
                    const std::map<QString, long long>& after, double seconds)
{
    const auto repliesOn = [](const std::map<QString, long long>& replies, const QString& port) {
        const auto found = replies.find(port);
        return found == replies.end() ? 0 : found->second;
    };
    std::vector<Placement> shown = placements;
    for (const auto& [master, port] : boxAdds)
        shown.push_back({QStringLiteral("Dravenor PRT Switch"), QString::fromLatin1(port)});
    std::fprintf(stderr, "%-34s %-6s %-9s %s\n", "window", "port", "replies/s", "running timers (ms)");
    double total = 0;
    for (const Placement& placement : shown) {
        const Form* window = MainForm->findChildByCaption(placement.device + QStringLiteral(" on ") + placement.port);
        QStringList timers;
        if (window) {
            // Timer has no meta-object of its own, so the children are told apart by type.
            for (const QObject* child : window->findChildren<QObject*>())
                if (const auto* timer = dynamic_cast<const Timer*>(child); timer && timer->isActive())
                    timers << timer->objectName() + QLatin1Char(' ') + QString::number(timer->interval());
        }
        const double rate = double(repliesOn(after, placement.port) - repliesOn(before, placement.port)) / seconds;
        total += rate;
        std::fprintf(stderr, "%-34s %-6s %9.2f %s\n", qPrintable(placement.device), qPrintable(placement.port), rate,
                     qPrintable(timers.join(QStringLiteral(", "))));
    }
    std::fprintf(stderr, "%-34s %-6s %9.2f\n", "all windows", "", total);
}

// Replies given on each port so far.
std::map<QString, long long> repliesByPort()
{
    std::map<QString, long long> replies;
    for (const BenchLine* line : lines)
        replies[line->port] += line->replies;
    return replies;
}

long long repliesSoFar()
{
    long long sum = 0;
    for (const BenchLine* line : lines)
        sum += line->replies;
    return sum;
}

InstrumentWindow* windowCaptioned(const QString& caption)
{
    return dynamic_cast<InstrumentWindow*>(MainForm->findChildByCaption(caption));
}

// The PC's serial ports as the lab lists them beside the program: every port of the
// bench, so the port tree and the masters' port choosers offer them. The program lists
// only names mapped to a serial line or a pseudo-terminal that exists: each port gets a
// pseudo-terminal of its own, held for the run and never opened (the windows talk to
// their in-process lines).
void listPorts()
{
    QFile file(besideExecutable(QStringLiteral("comports.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    static std::vector<int> terminals;
    for (const auto& [port, instrument] : instruments) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            continue;
        terminals.push_back(master);
        file.write(port.toLatin1() + ' ' + QByteArray(::ptsname(master)) + '\n');
    }
}

// A palette drop of the device on its port's node.
InstrumentWindow* place(TInterfaceWindow& selector, const Placement& placement)
{
    TreeNode* portNode = nullptr;
    for (int i = 0; i < selector.root()->count() && !portNode; ++i)
        if (selector.root()->item(i)->text() == placement.port)
            portNode = selector.root()->item(i);
    if (!portNode)
        return nullptr;
    selector.setDraggedDeviceName(placement.device);
    selector.selectNode(selector.addNode(portNode, placement.device));
    selector.OpenDeviceForSelectedNode(QString());
    return windowCaptioned(placement.device + QStringLiteral(" on ") + placement.port);
}

// The master's Add on input A with the port chosen; the box window it placed, or null.
InstrumentWindow* addBox(const QString& master, const QString& port)
{
    Form* window = MainForm->findChildByCaption(master);
    auto* ports = window ? window->component<ComboBox>(QStringLiteral("ComboBox29")) : nullptr;
    auto* add = window ? window->component<Button>(QStringLiteral("Button8")) : nullptr;
    if (!ports || !add)
        return nullptr;
    ports->setText(port);
    add->click();
    return windowCaptioned(QStringLiteral("Dravenor PRT Switch on ") + port);
}

void BM_MixedWindows(benchmark::State& state)
{
    const int stretchMs = envMs("BENCH_STRETCH_MS", 10000);
    const std::vector<Placement> placements = setUpInstruments();
    listPorts();
    // The screen of a laboratory PC, so the datalogger shows as many rows as it would there.
    setScreenWidthOverride(1920);
    StartProgram();
    MainForm->setBounds(0, 0, 1920, 1080);
    createEveryWindowOnBenchLines();
    MainForm->Timer1Timer();
    auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
    QList<InstrumentWindow*> windows;
    QStringList missing;
    for (const Placement& placement : placements) {
        if (InstrumentWindow* window = selector ? place(*selector, placement) : nullptr)
            windows << window;
        else
            missing << placement.device;
    }
    for (const auto& [master, port] : boxAdds) {
        const QString box = QStringLiteral("the box on ") + QString::fromLatin1(port);
        if (!addBox(QString::fromLatin1(master), QString::fromLatin1(port)))
            missing << box;
    }
    MainForm->Datalogger1Click();
    // Settles the first paints and layouts, then the windows stand idle before Start
    // (the boxes started as they were placed).
    runEventsFor(1000);
    StretchFigures figures(pollFor(stretchMs, repliesSoFar));
    for (InstrumentWindow* window : windows)
        window->startClicked();
    // The staged starts (identification, configuration, protocol detection) are over.
    runEventsFor(5000);

    const std::map<QString, long long> before = repliesByPort();
    QElapsedTimer polling;
    polling.start();
    figures.poll(state, stretchMs, repliesSoFar);
    const double pollingSeconds = double(polling.nsecsElapsed()) * 1e-9;
    const std::map<QString, long long> after = repliesByPort();
    printPollRates(placements, before, after, pollingSeconds);
    const auto repliesOn = [](const std::map<QString, long long>& replies, const QString& port) {
        const auto found = replies.find(port);
        return found == replies.end() ? 0 : found->second;
    };
    QStringList silent;
    for (const Placement& placement : placements)
        if (repliesOn(after, placement.port) <= repliesOn(before, placement.port))
            silent << placement.device;
    const std::string silentWindows = ("no reply while polling: " + silent.join(QStringLiteral(", "))).toStdString();
    auto* datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
    const std::string missingWindows = ("not placed: " + missing.join(QStringLiteral(", "))).toStdString();
    if (!missing.isEmpty())
        state.SkipWithError(missingWindows.c_str());
    else if (!silent.isEmpty())
        state.SkipWithError(silentWindows.c_str());
    else if (!datalogger || datalogger->liveChannelCount() == 0)
        state.SkipWithError("the datalogger shows no channel");
    else if (boxesShown() > 0)
        state.SkipWithError("a box opened");
    figures.report(state, true);
    state.counters["windows"] = double(placements.size() + std::size(boxAdds) - std::size_t(missing.size()));
    if (datalogger)
        state.counters["channels"] = datalogger->liveChannelCount();
    EndProgram();
    setScreenWidthOverride(std::nullopt);
    instruments.clear();
}

BENCHMARK(BM_MixedWindows)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runReplyBenchmarks(argc, argv);
}
