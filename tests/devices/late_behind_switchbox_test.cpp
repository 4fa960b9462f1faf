// Thermometers reading through a switchbox whose instrument answers late on the program's
// clock: inside the window's wait, and later than it. Every box channel reads a value of its
// own (20 + its relay, or a Pt100's ohms at that temperature); whatever comes and however
// late, a row shows its own channel's value or the missing value, in the grid and in the
// datalogger, and an instrument that answers within reach goes on being read.

#include "app/main_form.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/precision/ombrel_sb_window.h"
#include "devices/precision/pyxant_sb_window.h"
#include "devices/precision/vexa22_window.h"
#include "devices/precision/vexa2_window.h"
#include "devices/switchbox/martel3001_window.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa1_window.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/forms.h"
#include "forms/memo.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/martel3001_simulator.h"
#include "sim/ombrel_simulator.h"
#include "sim/program_clock_replies.h"
#include "sim/pyxant_simulator.h"
#include "sim/reading_units.h"
#include "sim/vexa1_simulator.h"
#include "sim/vexa2_simulator.h"
#include "sim/vexa7_simulator.h"
#include "support/program_clock_run.h"
#include "support/switchbox_bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using Side = SwitchboxAttachment::Side;

// A grid row fed through box channel `relay`, and the datalogger's name of it.
struct BoxRow {
    int row;
    QString channel;
    int relay;
};

class LateBehindSwitchboxTest : public SwitchboxBenchTest {
protected:
    void TearDown() override
    {
        replies.reset();
        SwitchboxBenchTest::TearDown();
        sim.reset();
    }

    // The window for the device on port, its simulator answering every request lateMs after
    // it heard it; a box simulator on COM5 for the window's Add.
    template <class Window>
    Window* placeLate(const QString& device, const QString& port, std::unique_ptr<PtySimulator> simulator)
    {
        sim = std::move(simulator);
        if (!sim->isOpen())
            return nullptr;
        port_ = port;
        setUpBench({QStringLiteral("COM5")}, {{port, sim.get()}});
        auto* placed = placeWindow<Window>(device, port, sim.get());
        window = placed;
        if (!placed)
            return nullptr;
        if (!datalogger())
            MainForm->Datalogger1Click();
        return placed;
    }
    // From now on the instrument answers lateMs late.
    void answerLate(qint64 lateMs)
    {
        replies = std::make_unique<ProgramClockReplies>(*sim, [lateMs](const QByteArray&) { return lateMs; });
        answerDuringWaits(*sim, window);
    }
    SwitchboxWindow* addBoxOn(SwitchboxAttachment& attachment, Side side)
    {
        return addBox(attachment, side, QStringLiteral("COM5"));
    }
    SwitchboxSimulator& box() { return boxSim(QStringLiteral("COM5")); }
    // Logs exactly these grid rows (as their flag clicks would).
    void logRows(const std::vector<int>& logged)
    {
        for (std::size_t row = 1; row < window->RowLogFlags.size(); ++row)
            window->RowLogFlags[row] = std::find(logged.begin(), logged.end(), int(row)) != logged.end();
    }
    // The window's timers as the program runs them; each counts its interval from when it
    // was enabled.
    void runTimers(std::vector<Timer*> others) { clock.runTimers(window->pollTimer, std::move(others)); }
    void run(qint64 ms) { clock.run(ms); }

    void duringWait() override { clock.catchUp(); }
    // The boxes switch as the clock goes, and the instrument answers what it heard.
    bool instrumentCaughtUp()
    {
        boxesSwitched();
        return !replies || !window || (replies->catchUp(window->port().bytesWritten()) && answered(*sim, *window));
    }

    // A box channel's own readings: its temperature, or a Pt100's ohms at it.
    static bool ownReading(double number, int relay)
    {
        const double celsius = 20.0 + relay;
        return std::abs(number - celsius) < 0.01 || std::abs(number - readingIn(ReadingUnit::Pt100Ohms, celsius)) < 0.01;
    }
    void look()
    {
        const qint64 now = Clock::monotonicMs();
        TDataloggerWindow* logger = datalogger();
        for (const BoxRow& watched : rows) {
            see(watched, QStringLiteral("grid"), window->grid->cells(1, watched.row), now, gridOwnAt);
            if (!logger)
                continue;
            const QString suffix = QLatin1Char(' ') + watched.channel + QLatin1Char(' ') + port_;
            for (int row = 1; row <= logger->liveChannelCount(); ++row)
                if (logger->DataGrid->cells(0, row).endsWith(suffix))
                    see(watched, QStringLiteral("datalogger"), logger->DataGrid->cells(1, row), now, loggerOwnAt);
        }
    }
    void see(const BoxRow& watched, const QString& where, const QString& value, qint64 now, std::map<int, qint64>& ownAt)
    {
        if (value.trimmed().isEmpty())
            return;
        bool isNumber = false;
        const double number = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&isNumber);
        if (isNumber && number == missingReading)
            return;
        if (isNumber && ownReading(number, watched.relay)) {
            ownAt[watched.row] = now;
            return;
        }
        const QString seen = QStringLiteral("%1 %2 \"%3\" at %4 ms").arg(where, watched.channel, value).arg(now - startedAt);
        if (wrong.size() < 20 && !wrong.contains(seen))
            wrong << seen;
    }

    QString story() const
    {
        QStringList log = window->logMemo ? window->logMemo->lines().toStringList() : QStringList();
        log = log.mid(std::max<qsizetype>(0, log.size() - 30));
        QList<QByteArray> heard = sim->requests();
        heard = heard.mid(std::max<qsizetype>(0, heard.size() - 30));
        // A window that keeps a log of its cycle beside the traffic log.
        QStringList cycle;
        if (auto* memo = window->component<Memo>(QStringLiteral("Memo2")))
            cycle = memo->lines().toStringList();
        cycle = cycle.mid(std::max<qsizetype>(0, cycle.size() - 30));
        return QStringLiteral("\nshown under the wrong channel:\n  ") + wrong.join(QLatin1String("\n  "))
               + QStringLiteral("\ntraffic log (last lines):\n  ") + log.join(QLatin1String("\n  "))
               + QStringLiteral("\ncycle log (last lines):\n  ") + cycle.join(QLatin1String("\n  "))
               + QStringLiteral("\nheard (last): ") + QString::fromLatin1(heard.join(" | "));
    }
    void expectEveryReadingUnderItsOwnChannel()
    {
        EXPECT_FALSE(clock.stuck()) << "the instrument never heard or answered what it was sent";
        EXPECT_TRUE(wrong.isEmpty()) << story().toStdString();
    }
    void expectEveryRowReadInTheLast(qint64 ms)
    {
        const qint64 since = Clock::monotonicMs() - ms;
        for (const BoxRow& watched : rows) {
            EXPECT_GE(gridOwnAt[watched.row], since)
                << watched.channel.toStdString() << ": no reading of its own in the grid in the last " << ms << " ms"
                << story().toStdString();
            EXPECT_GE(loggerOwnAt[watched.row], since)
                << watched.channel.toStdString() << ": no reading of its own in the datalogger in the last " << ms
                << " ms" << story().toStdString();
        }
    }
    // What the rows showed, for the record of the run: each row's last value and when it
    // last showed its own reading.
    void recordShown()
    {
        QStringList shown;
        for (const BoxRow& watched : rows)
            shown << QStringLiteral("%1=%2 (own %3 s ago)")
                         .arg(watched.channel, window->grid->cells(1, watched.row))
                         .arg(gridOwnAt.count(watched.row) ? (Clock::monotonicMs() - gridOwnAt[watched.row]) / 1000 : -1);
        RecordProperty("shown", shown.join(QLatin1String("; ")).toStdString());
    }

    std::unique_ptr<PtySimulator> sim;
    std::unique_ptr<ProgramClockReplies> replies;
    InstrumentWindow* window = nullptr;
    ProgramClockRun clock{[this] { return instrumentCaughtUp(); }, [this] { look(); }};
    std::vector<BoxRow> rows;
    qint64 startedAt = 0;
    std::map<int, qint64> gridOwnAt;
    std::map<int, qint64> loggerOwnAt;
    QStringList wrong;

private:
    QString port_;
};

// ---------------------------------------------------------------- the windows on their benches

// How each window is placed with its box and its instrument, and which box rows it reads.
struct BoxedWindow {
    const char* name;
    // Places the window, adds the box and attaches the instrument to it, logs the watched
    // rows; false when something could not be placed.
    std::function<bool(LateBehindSwitchboxTest&)> place;
};

class LateBoxedAnswerTest : public LateBehindSwitchboxTest,
                            public ::testing::WithParamInterface<std::tuple<BoxedWindow, int>> {
public:
    bool vexa2()
    {
        auto instrument = std::make_unique<Vexa2Simulator>();
        Vexa2Simulator* s = instrument.get();
        auto* w = placeLate<TVexa2Window>(QStringLiteral("Dravenor Vexa-2"), QStringLiteral("COM6"), std::move(instrument));
        if (!w || !addBoxOn(w->attachment(), Side::B))
            return false;
        s->attachSwitchbox(&box());
        runTimers({w->Timer2, w->Timer3});
        return watchRows({{3, QStringLiteral("B2"), 2}, {4, QStringLiteral("B3"), 3}, {5, QStringLiteral("B4"), 4}});
    }
    bool vexa22()
    {
        auto instrument = std::make_unique<Vexa2Simulator>();
        Vexa2Simulator* s = instrument.get();
        auto* w = placeLate<TVexa22Window>(QStringLiteral("Dravenor Vexa-22"), QStringLiteral("COM6"), std::move(instrument));
        if (!w || !addBoxOn(w->attachment(), Side::B))
            return false;
        s->attachSwitchbox(&box());
        runTimers({w->Timer2, w->Timer3});
        return watchRows({{3, QStringLiteral("B2"), 2}, {4, QStringLiteral("B3"), 3}, {5, QStringLiteral("B4"), 4}});
    }
    bool martel()
    {
        auto instrument = std::make_unique<Martel3001Simulator>();
        Martel3001Simulator* s = instrument.get();
        auto* w = placeLate<TMartel3001Window>(QStringLiteral("Martel 3001"), QStringLiteral("COM8"), std::move(instrument));
        if (!w || !addBoxOn(w->attachment(), Side::A))
            return false;
        s->attachSwitchbox('R', &box());
        runTimers({w->Timer3, w->Timer4});
        // PRT 1 and the thermocouple and last rows are always read.
        return watchRows({{1, QStringLiteral("PRT 1"), 1}, {2, QStringLiteral("PRT 2"), 2}, {3, QStringLiteral("PRT 3"), 3}},
                         {9, 10});
    }
    bool vexa1()
    {
        auto instrument = std::make_unique<Vexa1Simulator>();
        Vexa1Simulator* s = instrument.get();
        auto* w = placeLate<TVexa1Window>(QStringLiteral("Dravenor Vexa-1"), QStringLiteral("COM7"), std::move(instrument));
        if (!w || !addBoxOn(w->attachment(), Side::B))
            return false;
        s->attachSwitchbox('B', &box());
        runTimers({w->Timer2, w->Timer3});
        return watchRows({{2, QStringLiteral("B1"), 1}, {3, QStringLiteral("B2"), 2}, {4, QStringLiteral("B3"), 3}});
    }
    bool vexa7()
    {
        auto instrument = std::make_unique<Vexa7Simulator>();
        Vexa7Simulator* s = instrument.get();
        auto* w = placeLate<TVexa7Window>(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM6"), std::move(instrument));
        if (!w || !addBoxOn(w->attachment(), Side::A))
            return false;
        s->attachSwitchbox('A', &box());
        runTimers({w->Timer2});
        // A1 reads in Celsius, A2 and A3 their probe output.
        return watchRows({{1, QStringLiteral("A1"), 1}, {2, QStringLiteral("A2"), 2}, {3, QStringLiteral("A3"), 3}});
    }
    bool ombrelSb()
    {
        auto instrument = std::make_unique<OmbrelSimulator>();
        OmbrelSimulator* s = instrument.get();
        auto* w = placeLate<TOmbrelSBWindow>(QStringLiteral("Dravenor Ombrel-SB"), QStringLiteral("COM6"), std::move(instrument));
        if (!w || !addBoxOn(w->attachment(), Side::A))
            return false;
        s->change([&](OmbrelInstrument& m) { m.box = &box().relays(); });
        w->Button2Click();
        runTimers({});
        return watchRows({{1, QStringLiteral("Chan 1-1"), 1}, {2, QStringLiteral("Chan 1-2"), 2}, {3, QStringLiteral("Chan 1-3"), 3}});
    }
    bool pyxantSb()
    {
        auto instrument = std::make_unique<PyxantSimulator>();
        PyxantSimulator* s = instrument.get();
        auto* w = placeLate<TPyxantSBWindow>(QStringLiteral("Dravenor PYXANT-SB"), QStringLiteral("COM7"), std::move(instrument));
        if (!w || !addBoxOn(w->attachment(), Side::A))
            return false;
        s->attachSwitchbox(&box());
        w->Button2Click();
        runTimers({w->Timer2, w->Timer3});
        return watchRows({{3, QStringLiteral("CHAN 1-1"), 1}, {4, QStringLiteral("CHAN 1-2"), 2}, {5, QStringLiteral("CHAN 1-3"), 3}});
    }

private:
    bool watchRows(std::vector<BoxRow> watched, std::vector<int> alsoLogged = {})
    {
        rows = std::move(watched);
        std::vector<int> logged = std::move(alsoLogged);
        for (const BoxRow& r : rows)
            logged.push_back(r.row);
        logRows(logged);
        return true;
    }
};

TEST_P(LateBoxedAnswerTest, EveryBoxRowShowsOnlyItsOwnChannelAndOneWithinReachKeepsBeingRead)
{
    const auto& [boxed, lateSeconds] = GetParam();
    ASSERT_TRUE(boxed.place(*this));
    answerLate(qint64(lateSeconds) * 1000);
    startedAt = Clock::monotonicMs();
    window->startClicked();
    // Long enough for rounds of the watched rows at the slowest answer, each row read
    // through a second wait.
    run(std::max(150, 20 * lateSeconds) * 1000);
    recordShown();
    expectEveryReadingUnderItsOwnChannel();
    // Within its wait, or late by less than the wait again, an answer is not lost: each row
    // goes on showing its own readings.
    if (lateSeconds <= 18)
        expectEveryRowReadInTheLast(std::max(60, 14 * lateSeconds) * 1000);
}

const BoxedWindow boxedWindows[] = {
    {"Vexa2", [](LateBehindSwitchboxTest& t) { return static_cast<LateBoxedAnswerTest&>(t).vexa2(); }},
    {"Vexa22", [](LateBehindSwitchboxTest& t) { return static_cast<LateBoxedAnswerTest&>(t).vexa22(); }},
    {"Martel3001", [](LateBehindSwitchboxTest& t) { return static_cast<LateBoxedAnswerTest&>(t).martel(); }},
    {"Vexa1", [](LateBehindSwitchboxTest& t) { return static_cast<LateBoxedAnswerTest&>(t).vexa1(); }},
    {"Vexa7", [](LateBehindSwitchboxTest& t) { return static_cast<LateBoxedAnswerTest&>(t).vexa7(); }},
    {"OmbrelSB", [](LateBehindSwitchboxTest& t) { return static_cast<LateBoxedAnswerTest&>(t).ombrelSb(); }},
    {"PyxantSB", [](LateBehindSwitchboxTest& t) { return static_cast<LateBoxedAnswerTest&>(t).pyxantSb(); }},
};

INSTANTIATE_TEST_SUITE_P(BoxedThermometers, LateBoxedAnswerTest,
                         ::testing::Combine(::testing::ValuesIn(boxedWindows), ::testing::Values(0, 12, 18, 30, 45)),
                         [](const ::testing::TestParamInfo<std::tuple<BoxedWindow, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "Answering"
                                    + std::to_string(std::get<1>(info.param)) + "SecondsLate";
                         });

// Start while a box channel's request, asked again at each wait, is still owed its late
// answers: they come on the line after the Start, each measured on the channel it was asked
// on, and none is filed under the channel the new cycle asks first.
class LateBoxedAnswerAcrossStartTest : public LateBoxedAnswerTest {};

TEST_P(LateBoxedAnswerAcrossStartTest, NoAnswerOfTheCycleBeforeIsFiledAfterIt)
{
    const auto& [boxed, startSeconds] = GetParam();
    ASSERT_TRUE(boxed.place(*this));
    answerLate(40000);
    startedAt = Clock::monotonicMs();
    window->startClicked();
    run(qint64(startSeconds) * 1000);
    window->startClicked();
    run(200000);
    recordShown();
    expectEveryReadingUnderItsOwnChannel();
}

INSTANTIATE_TEST_SUITE_P(BoxedThermometers, LateBoxedAnswerAcrossStartTest,
                         ::testing::Combine(::testing::Values(boxedWindows[0], boxedWindows[1], boxedWindows[2]),
                                            ::testing::Values(50, 65, 80, 95, 110, 125)),
                         [](const ::testing::TestParamInfo<std::tuple<BoxedWindow, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "StartedAgainAfter"
                                    + std::to_string(std::get<1>(info.param)) + "Seconds";
                         });

} // namespace
