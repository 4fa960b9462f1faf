#include "devices/common/frames/instrument_window.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/forms.h"
#include "platform/clock.h"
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
#include "sim/vwr_simulator.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

// A slow instrument is not a silent one: every window that reads its answer at the next
// tick, or asks the same question again after a quiet tick, still shows the readings of an
// instrument that answers later than its tick, each in its own row.

namespace {

struct SlowInstrument {
    const char* name;
    const char* device;
    std::function<std::unique_ptr<PtySimulator>()> simulator;
};

const SlowInstrument instruments[] = {
    {"Julabo", "Julabo Calibration Bath", [] { return std::make_unique<JulaboSimulator>(21.25, 30.0); }},
    {"Haake", "Haake B7 Liquid Bath", [] { return std::make_unique<HaakeSimulator>(21.5, 30.0); }},
    {"Lauda", "Lauda Ecoline Staredition", [] { return std::make_unique<LaudaSimulator>(21.5, 30.0); }},
    {"Vwr", "VWR Water Bath", [] { return std::make_unique<VwrSimulator>(21.5, 30.0); }},
    {"Hart7012", "Hart 7012 Calibration Bath", [] { return std::make_unique<Hart7012Simulator>(21.5, 30.0); }},
    {"Fluke6109", "Fluke 6109A/7109A Portable Bath", [] { return std::make_unique<FlukeWellSimulator>(21.5, 30.0); }},
    {"Mensor", "Mensor CPC3000", [] { return std::make_unique<MensorSimulator>(21.5, 30.0); }},
    {"Fluke9142", "Fluke 9142P Well", [] { return std::make_unique<HartWellSimulator>(21.5, 30.0); }},
    {"Kambic", "Kambic OB Bath", [] { return std::make_unique<KambicSimulator>(25.01, 27.5); }},
    {"Hart1502", "Hart 1502 Readout", [] { return std::make_unique<Hart1502Simulator>(); }},
    {"Hart1529", "Hart 1529 Chub", [] { return std::make_unique<Hart1529Simulator>(); }},
    {"FlukeStik", "Fluke 1551A STIK",
     [] { return std::make_unique<FlukeReadingSimulator>(FlukeReadingInstrument::Kind::Stik); }},
    {"Dostmann", "Dostmann ATP4200", [] { return std::make_unique<DostmannSimulator>(2); }},
    {"Anville", "Anville 415", [] { return std::make_unique<AnvilleSimulator>(); }},
};

struct SlowCase {
    const SlowInstrument* instrument;
    int percentSlower;   // than the window's tick
};

void PrintTo(const SlowCase& c, std::ostream* out)
{
    *out << c.instrument->name << " " << c.percentSlower << "% slower than its tick";
}

class SlowInstrumentTest : public StartedProgramTest, public ::testing::WithParamInterface<SlowCase> {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sim.reset();
    }
    // The rows the window fills, with what each reads from a prompt instrument.
    std::map<int, double> promptReadings(InstrumentWindow* w) const
    {
        std::map<int, double> readings;
        for (int row = 1; row < w->grid->rowCount(); ++row) {
            const QString text = w->grid->cells(1, row);
            if (!text.isEmpty() && readingFromCell(text) != missingReading)
                readings[row] = readingFromCell(text);
        }
        return readings;
    }

    std::unique_ptr<PtySimulator> sim;
};

// Each reading shows in its own row at least every other tick, and never in another's:
// the instrument answers each request a set time after it heard it, on the program's clock.
TEST_P(SlowInstrumentTest, EachReadingShowsInItsOwnRowAtLeastEveryOtherTick)
{
    const SlowInstrument& instrument = *GetParam().instrument;
    sim = instrument.simulator();
    auto* w = dynamic_cast<InstrumentWindow*>(place(QString::fromLatin1(instrument.device), QStringLiteral("COM6"), sim.get()));
    ASSERT_NE(w, nullptr);
    w->startClicked();
    const int tickMs = w->pollTimer->interval();
    runWindow(w, 12 * tickMs, tickMs);
    const std::map<int, double> expected = promptReadings(w);
    ASSERT_FALSE(expected.empty()) << w->logMemo->lines().toStringList().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(answered(*sim, *w));

    // The instrument answers each request a set time after it heard it, on the program's
    // clock; a reading is fresh at a tick when its row shows it with a new time.
    sim->holdReplies(true);
    const auto run = [&](qint64 lateMs, int ticks, std::map<int, int>& shown, std::map<int, int>& fresh,
                         QStringList& wrong) {
        // What was asked before is answered now.
        const int before = sim->requestsInAll();
        const qint64 sentBefore = sim->bytesSentInAll() + sim->releaseRepliesBefore(before);
        ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= sentBefore; }));
        // In the port before the program's time goes on, as every reply released below.
        ASSERT_TRUE(answered(*sim, *w));
        std::vector<qint64> heardAt;
        int released = before;
        const int step = std::max(tickMs / 20, 10);
        std::map<int, QString> stamps;
        for (int tick = 0; tick < ticks; ++tick) {
            for (int t = 0; t < tickMs; t += step) {
                Clock::advanceMs(step);
                int due = released;
                while (due - before < int(heardAt.size())
                       && heardAt[std::size_t(due - before)] + lateMs <= Clock::monotonicMs())
                    ++due;
                if (due > released) {
                    const qint64 sent = sim->bytesSentInAll() + sim->releaseRepliesBefore(due);
                    released = due;
                    // The program's clock runs far ahead of the instrument's thread: the replies
                    // are in the port before the program's time goes on.
                    ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= sent; }));
                    ASSERT_TRUE(answered(*sim, *w));
                }
            }
            w->pollTick();
            ASSERT_TRUE(sim->waitUntilLineHeard());
            while (before + int(heardAt.size()) < sim->requestsInAll())
                heardAt.push_back(Clock::monotonicMs());
            for (const auto& [row, reading] : expected) {
                const QString text = w->grid->cells(1, row);
                const QString stamp = w->grid->cells(3, row);
                const double value = text.isEmpty() ? missingReading : readingFromCell(text);
                if (value == missingReading)
                    continue;
                // Closest to its own row's reading, or it belongs to another row.
                const bool own = std::all_of(expected.begin(), expected.end(), [&](const auto& other) {
                    return other.first == row || std::abs(value - reading) < std::abs(value - other.second);
                });
                if (!own) {
                    wrong << QStringLiteral("row %1: %2").arg(row).arg(text);
                    continue;
                }
                ++shown[row];
                if (std::exchange(stamps[row], stamp) != stamp)
                    ++fresh[row];
            }
        }
    };
    // Long enough for a cycle that waits out a step no instrument answers.
    const int ticks = std::max(16, 30000 / tickMs);
    std::map<int, int> promptShown;
    std::map<int, int> prompt;
    std::map<int, int> shown;
    std::map<int, int> slow;
    QStringList wrong;
    run(0, ticks, promptShown, prompt, wrong);
    run(tickMs * (100 + GetParam().percentSlower) / 100, ticks, shown, slow, wrong);
    const QString log = w->logMemo->lines().toStringList().join(QLatin1Char('\n'));
    for (const auto& [row, reading] : expected) {
        // Its reading stands in its row at least every other tick, not -1000 or empty ...
        EXPECT_GE(shown[row], ticks / 2 - 1) << "row " << row << " (" << reading << ")\n" << log.toStdString();
        // ... and new readings keep coming, where a request takes two ticks instead of one.
        EXPECT_GE(slow[row], std::max(prompt[row] / 4, 1))
            << "row " << row << " (" << reading << "), " << prompt[row] << " fresh readings from a prompt instrument\n"
            << log.toStdString();
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString() << "\n"
                                 << log.toStdString() << "\n"
                                 << QByteArrayList(sim->requests()).join(' ').toStdString();
}

std::vector<SlowCase> slowCases()
{
    std::vector<SlowCase> cases;
    for (const SlowInstrument& instrument : instruments)
        for (int percent : {10, 50})
            cases.push_back({&instrument, percent});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Windows, SlowInstrumentTest, ::testing::ValuesIn(slowCases()),
                         [](const ::testing::TestParamInfo<SlowCase>& info) {
                             return std::string(info.param.instrument->name) + "Slower"
                                    + std::to_string(info.param.percentSlower) + "Percent";
                         });

} // namespace
