#include "lines/line_cases.h"

#include "devices/common/frames/instrument_window.h"
#include "devices/precision/ombrel_sb_window.h"
#include "devices/precision/pyxant_sb_window.h"
#include "devices/precision/vexa2_window.h"
#include "devices/switchbox/martel3001_window.h"
#include "devices/switchbox/vexa1_window.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/string_grid.h"
#include "sim/cropico3001_simulator.h"
#include "sim/dravenor_block_simulator.h"
#include "sim/martel3001_simulator.h"
#include "sim/ombrel_simulator.h"
#include "sim/pyxant_simulator.h"
#include "sim/vexa1_simulator.h"
#include "sim/vexa7_simulator.h"
#include "sim/anville_simulator.h"
#include "sim/dostmann_simulator.h"
#include "sim/fform_simulators.h"
#include "sim/fluke_reading_simulator.h"
#include "sim/fluke_well_simulator.h"
#include "sim/haake_simulator.h"
#include "sim/hart7012_simulator.h"
#include "sim/julabo_simulator.h"
#include "sim/kambic_simulator.h"
#include "sim/lauda_simulator.h"
#include "sim/mensor_simulator.h"
#include "sim/modbus_rtu_simulator.h"
#include "sim/switchbox_simulator.h"
#include "sim/vexa2_simulator.h"
#include "sim/vwr_simulator.h"

#include <algorithm>

namespace {

template <class Simulator, class... Args>
std::function<std::unique_ptr<PtySimulator>()> make(Args... args)
{
    return [=] { return std::unique_ptr<PtySimulator>(std::make_unique<Simulator>(args...)); };
}

// A Modbus bath's registers, each its own value.
std::function<std::unique_ptr<PtySimulator>()> registers(std::vector<std::pair<quint16, quint16>> values)
{
    return [=] {
        auto sim = std::make_unique<ModbusRtuSimulator>();
        for (const auto& [address, value] : values)
            sim->setRegister(address, value);
        return std::unique_ptr<PtySimulator>(std::move(sim));
    };
}

std::function<std::unique_ptr<PtySimulator>()> reading(FlukeReadingSimulator::Kind kind)
{
    return [=] { return std::unique_ptr<PtySimulator>(std::make_unique<FlukeReadingSimulator>(kind)); };
}

// A PRT box placed through the master's Add on one side and wired to the instrument's
// input; the grid rows listed are the ones read (logged), the others not.
template <class Window, class Simulator>
std::function<void(LineBench&, InstrumentWindow&, PtySimulator&)> withBox(
    SwitchboxAttachment::Side side, std::function<void(Simulator&, SwitchboxSimulator*)> attach, std::vector<int> logged)
{
    return [=](LineBench& bench, InstrumentWindow& w, PtySimulator& sim) {
        auto& master = dynamic_cast<Window&>(w);
        bench.addBoxOn(master.attachment(), side, QStringLiteral("COM5"));
        attach(dynamic_cast<Simulator&>(sim), &bench.boxSimulator(QStringLiteral("COM5")));
        for (std::size_t row = 1; row < w.RowLogFlags.size(); ++row)
            w.RowLogFlags[row] = std::find(logged.begin(), logged.end(), int(row)) != logged.end();
    };
}

} // namespace

const std::vector<LineCase>& lineCases()
{
    using Kind = FlukeReadingSimulator::Kind;
    using Side = SwitchboxAttachment::Side;
    // A bath at 34.81 with its setpoint at 21.37, held still.
    const std::vector<std::vector<double>> bath{{21.37}, {34.81}};
    // Input A at 23.456; input B behind a PRT box reads 20 C + the relay, shown in ohms or C.
    const std::vector<std::vector<double>> boxInB{{23.456}, {108.085, 21}, {108.47, 22}, {108.855, 23}};
    static const std::vector<LineCase> cases = {
        // Modbus register baths: set value and process value in tenths.
        {"TAccuthermFTBWindow", "Accurate Thermal FTB", "COM3", registers({{0x1001, 214}, {0x1000, 348}}), {{21.4}, {34.8}}, "21.4", {}, ""},
        // The active setpoint is the third; one decimal place.
        {"TWIKABathWindow", "WIKA Calibration Bath", "COM3", registers({{0x2801, 3}, {0x2804, 214}, {0x0200, 348}, {0x0201, 1}}),
         {{21.4}, {34.8}, {1}, {3}}, "21.4", {}, ""},
        {"TDravenorBathWindow", "Dravenor Tollin-Block", "COM6",
         make<DravenorBlockSimulator>(DravenorBlockSimulator::Protocol::ModbusRtu), {{25}, {23.5}}, "25", {}, ""},
        // Baths, wells and readouts that read each value at a tick.
        {"TJulaboBathWindow", "Julabo Calibration Bath", "COM6", [] {
             auto sim = std::make_unique<JulaboSimulator>(34.81, 21.37);
             sim->setDriftStep(0);
             return std::unique_ptr<PtySimulator>(std::move(sim));
         }, bath, "21.37"},
        {"THaakeBathWindow", "Haake B7 Liquid Bath", "COM6", make<HaakeSimulator>(34.81, 21.37), bath, "21.37"},
        // The Lauda takes a setpoint to one decimal place.
        {"TLaudaBathWindow", "Lauda Ecoline Staredition", "COM6", make<LaudaSimulator>(34.81, 21.4), {{21.4}, {34.81}}, "21.4"},
        {"TVWRBathWindow", "VWR Water Bath", "COM6", make<VwrSimulator>(34.81, 21.37), bath, "21.37"},
        {"THart7012Window", "Hart 7012 Calibration Bath", "COM6", make<Hart7012Simulator>(34.81, 21.37), bath, "21.37"},
        {"TFluke6109WellWindow", "Fluke 6109A/7109A Portable Bath", "COM6", make<FlukeWellSimulator>(34.81, 21.37), bath, "21.37"},
        {"TFluke4180IRWindow", "Fluke 418x IR Calibrator", "COM6", make<FlukeWellSimulator>(34.81, 21.37), bath, "21.37"},
        {"THartWellWindow", "Fluke 9142P Well", "COM6", make<HartWellSimulator>(34.81, 21.37), bath, "21.37"},
        {"TKambicBathWindow", "Kambic OB Bath", "COM6", make<KambicSimulator>(34.81, 21.37), bath, "21.37"},
        {"TMensorCPC3000Window", "Mensor CPC3000", "COM6", make<MensorSimulator>(134.81, 0.0), {{0}, {134.81}}},
        {"THART1520Window", "Hart 1502 Readout", "COM6", make<Hart1502Simulator>(), {{23.456}}},
        {"THART1529Window", "Hart 1529 Chub", "COM6", make<Hart1529Simulator>(), {{21}, {22}, {23}, {24}}},
        {"TFlukeSTIKWindow", "Fluke 1551A STIK", "COM6", reading(Kind::Stik), {{25.125}}},
        {"TDostmann4200Window", "Dostmann ATP4200", "COM6", make<DostmannSimulator>(2), {{20}, {21}}},
        {"TAnville415Window", "Anville 415", "COM6", make<AnvilleSimulator>(),
         {{20.1}, {20.2}, {20.3}, {20.4}, {20.5}, {20.6}, {20.7}, {20.8}}},
        {"TSuperThermometerWindow", "159x Super Thermometer", "COM6", reading(Kind::SuperThermometer),
         {{20.001}, {20.002}, {20.003}, {20.004}}, {}, {}, "\r\n", nullptr, {}, [](LineBench& bench, InstrumentWindow& w) {
             for (int row = 2; row <= 4; ++row)
                 bench.clickTick(w, row);
         }},
        {"TBlackStackWindow", "Hart Black Stack", "COM6", reading(Kind::BlackStack), {{20.001}, {20.002}}},
        {"TCropico3001Window", "Cropico 3001", "COM6", make<Cropico3001Simulator>(), {{23.456}, {109.4325}}, {}, "OK\r\n"},
        {"TAccuTemp2Window", "Techne Accu-Temp ll", "COM6", make<AccuTemp2Simulator>(), {{23.456}, {109.4325}}, {}, "OK\r\n"},
        // Thermometers reading channels of a PRT box on one input, the box on COM5.
        {"TVexa2Window", "Dravenor Vexa-2", "COM6", make<Vexa2Simulator>(), {{}, boxInB[1], boxInB[2], boxInB[3]}, {}, {}, "\r\n",
         "COM5", withBox<Vexa2Window, Vexa2Simulator>(Side::B, [](Vexa2Simulator& s, SwitchboxSimulator* b) { s.attachSwitchbox(b); }, {2, 3, 4})},
        {"TVexa22Window", "Dravenor Vexa-22", "COM6", make<Vexa2Simulator>(), {{}, boxInB[1], boxInB[2], boxInB[3]}, {}, {}, "\r\n",
         "COM5", withBox<Vexa2Window, Vexa2Simulator>(Side::B, [](Vexa2Simulator& s, SwitchboxSimulator* b) { s.attachSwitchbox(b); }, {2, 3, 4})},
        {"TVexa1Window", "Dravenor Vexa-1", "COM6", make<Vexa1Simulator>(), boxInB, {}, {}, "\r\n", "COM5",
         withBox<TVexa1Window, Vexa1Simulator>(Side::B, [](Vexa1Simulator& s, SwitchboxSimulator* b) { s.attachSwitchbox('B', b); }, {1, 2, 3, 4})},
        {"TVexa7Window", "Dravenor Vexa-7", "COM6", make<Vexa7Simulator>(), boxInB, {}, {}, "\r\n", "COM5",
         withBox<TVexa7Window, Vexa7Simulator>(Side::B, [](Vexa7Simulator& s, SwitchboxSimulator* b) { s.attachSwitchbox('B', b); }, {1, 2, 3, 4})},
        {"TMartel3001Window", "Martel 3001", "COM6", make<Martel3001Simulator>(), {{21}, {22}, {23}}, {}, {}, "\r\n", "COM5",
         withBox<TMartel3001Window, Martel3001Simulator>(Side::A, [](Martel3001Simulator& s, SwitchboxSimulator* b) { s.attachSwitchbox('R', b); }, {1, 2, 3})},
        {"TPyxantSBWindow", "Dravenor PYXANT-SB", "COM6", make<PyxantSimulator>(), {{100.02}, {100.03}, {21}, {22}, {23}}, {}, {}, "\r\n",
         "COM5", withBox<TPyxantSBWindow, PyxantSimulator>(Side::A, [](PyxantSimulator& s, SwitchboxSimulator* b) { s.attachSwitchbox(b); }, {1, 2, 3, 4, 5})},
    };
    return cases;
}

const std::vector<KnownFailure>& knownFailures()
{
    static const std::vector<KnownFailure> failures = {};
    return failures;
}

std::vector<std::uint64_t> testSeeds(const LineCase& lineCase)
{
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t seed = 1; seeds.size() < 3 && seed < 100; ++seed) {
        const auto& known = knownFailures();
        if (std::none_of(known.begin(), known.end(), [&](const KnownFailure& k) {
                return QLatin1String(k.windowClass) == QLatin1String(lineCase.windowClass) && k.seed == seed;
            }))
            seeds.push_back(seed);
    }
    return seeds;
}
