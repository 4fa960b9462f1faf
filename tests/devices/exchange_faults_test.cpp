#include "devices/common/frames/instrument_window.h"
#include "devices/readouts/super_daq_window.h"
#include "devices/readouts/super_thermometer_window.h"
#include "devices/switchbox/switchbox_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/fform_simulators.h"
#include "sim/fluke_reading_simulator.h"
#include "sim/fluke_well_simulator.h"
#include "sim/julabo_simulator.h"
#include "sim/kambic_simulator.h"
#include "sim/vwr_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"
#include "vexa2_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// An instrument answers in order, one answer per question, possibly late, possibly never.
// These tests hold the instrument's replies back and let them out on the program's clock,
// as a slow or pausing instrument would, and check that every answer is filed under the
// question that asked it: a reply cut by a give-up is never read as its tail, a reading
// that is no number is that channel's reading at once, a well's odd reply moves the
// cycle on, a lost reply costs one wait, and a late answer behind a switchbox never
// lands under the next box channel.

namespace {

// The program time at which the instrument heard each request (counted as requestsInAll
// counts), noted after every move of the clock.
class HeardTimes {
public:
    explicit HeardTimes(const PtySimulator& sim) : sim_(sim), next_(sim.requestsInAll()) {}
    void note()
    {
        for (const int heard = sim_.requestsInAll(); next_ < heard; ++next_)
            at_[next_] = Clock::monotonicMs();
    }
    // When request was heard; its first note when it came before this record began.
    qint64 at(int request)
    {
        note();
        const auto found = at_.find(request);
        return found == at_.end() ? Clock::monotonicMs() : found->second;
    }

private:
    const PtySimulator& sim_;
    int next_;
    std::map<int, qint64> at_;
};

// The value the datalogger's live grid shows for the channel whose name holds `name`;
// null when it lists no such channel.
QString liveValue(TDataloggerWindow* logger, const QString& name)
{
    for (int row = 1; logger && row <= logger->liveChannelCount(); ++row)
        if (logger->DataGrid->cells(0, row).contains(name))
            return logger->DataGrid->cells(1, row);
    return {};
}

class ExchangeFaultTest : public StartedProgramTest {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sim.reset();
    }
    InstrumentWindow* placeOn(const char* device, std::unique_ptr<PtySimulator> simulator)
    {
        sim = std::move(simulator);
        return dynamic_cast<InstrumentWindow*>(place(QString::fromLatin1(device), QStringLiteral("COM6"), sim.get()));
    }
    // One tick of the window's timer, ms of program time on, once the instrument heard and
    // answered what the window sent it before.
    void tick(InstrumentWindow* w, int ms)
    {
        Clock::advanceMs(ms);
        answered(*sim, *w);
        w->pollTick();
        answered(*sim, *w);
    }
    // Releases the next bytes of the reply held back longest (all of it when bytes < 0)
    // and waits until they are at the window's port.
    bool release(InstrumentWindow* w, qsizetype bytes)
    {
        const qint64 before = sim->bytesSentInAll();
        const qint64 released = sim->releaseHeldBytes(bytes);
        return waitUntil([&] { return sim->bytesSentInAll() >= before + released; }) && answered(*sim, *w);
    }
    static QString logText(const InstrumentWindow* w)
    {
        return w->logMemo->lines().toStringList().join(QLatin1Char('\n'));
    }
    std::unique_ptr<PtySimulator> sim;
};

// ---------------------------------------------------------------- a reply cut by a give-up

// An instrument that pauses inside every reply for longer than the window waits before it
// gives up on the request (a quiet tick, or the reply watchdog): the part after the pause
// is the rest of that reply, never a reply of its own.
struct SplitReply {
    const char* name;
    const char* device;
    std::function<std::unique_ptr<PtySimulator>()> simulator;
    int headBytes;         // what comes before the pause
    int pauseMs;           // longer than the window waits
    const char* missing;   // what a row may show while its reply is late (null: it keeps its reading)
};

void PrintTo(const SplitReply& c, std::ostream* out)
{
    *out << c.name;
}

const SplitReply splitReplies[] = {
    // "T=25.37 ", then after a second and a half "Tset=30.00 PWR=40": a quiet tick lies between.
    {"KambicQuietTick", "Kambic OB Bath", [] { return std::make_unique<KambicSimulator>(25.37, 30.0); }, 8, 1500,
     nullptr},
    // "+12." then "345 C": a silent tick of the two-second cycle lies between; the reading
    // is missing there, as the readout shows a silent instrument.
    {"Hart1502SilentTick", "Hart 1502 Readout",
     [] {
         auto hart = std::make_unique<Hart1502Simulator>();
         hart->change([](Hart1502Instrument& m) { m.reading = "+12.345 C"; });
         return hart;
     },
     4, 3000, "-1000"},
    // "30." then "00": the reply watchdog's time-out lies between.
    {"VwrTimeOut", "VWR Water Bath", [] { return std::make_unique<VwrSimulator>(21.5, 30.0); }, 3, 11500, "-1000"},
    {"Fluke6109TimeOut", "Fluke 6109A/7109A Portable Bath", [] { return std::make_unique<FlukeWellSimulator>(21.5, 30.0); },
     3, 11500, "-1000"},
};

class SplitReplyTest : public ExchangeFaultTest, public ::testing::WithParamInterface<SplitReply> {};

TEST_P(SplitReplyTest, TheTailAfterAGiveUpCompletesItsReplyAndIsNeverReadAlone)
{
    const SplitReply& c = GetParam();
    InstrumentWindow* w = placeOn(c.device, c.simulator());
    ASSERT_NE(w, nullptr);
    answerDuringWaits(*sim, w);
    w->startClicked();
    const int tickMs = w->pollTimer->interval();
    for (int i = 0; i < 8; ++i)
        tick(w, tickMs);
    // What each row shows from an instrument that answers at once.
    std::map<int, QString> expected;
    for (int row = 1; row < w->grid->rowCount(); ++row)
        if (const QString text = w->grid->cells(1, row); !text.isEmpty() && text != QLatin1String("-1000"))
            expected[row] = text;
    ASSERT_FALSE(expected.empty()) << logText(w).toStdString();
    // A reading is new when its row shows another time.
    std::map<int, QString> stamps;
    for (const auto& [row, text] : expected)
        stamps[row] = w->grid->cells(3, row);

    sim->holdReplies(true);
    HeardTimes heard(*sim);
    // Each reply begins most of a tick after its request, and stops for the pause after its head.
    const int stepMs = 100;
    const int headAfterMs = tickMs * 8 / 10;
    int splitting = -1;   // the request whose reply has paused after its head
    qint64 headAt = 0;
    qint64 lineFreeAt = 0;
    int split = 0;
    std::map<int, int> fresh;
    QStringList wrong;
    const int ticks = std::max(16, 10 * (c.pauseMs + tickMs) / tickMs);
    for (int t = 0; t < ticks; ++t) {
        for (int ms = 0; ms < tickMs; ms += stepMs) {
            Clock::advanceMs(stepMs);
            heard.note();
            const int oldest = sim->oldestHeldReply();
            const qint64 now = Clock::monotonicMs();
            if (oldest < 0)
                continue;
            if (oldest != splitting && now >= std::max(heard.at(oldest) + headAfterMs, lineFreeAt)) {
                ASSERT_TRUE(release(w, c.headBytes));
                splitting = oldest;
                headAt = now;
            } else if (oldest == splitting && now >= headAt + c.pauseMs) {
                ASSERT_TRUE(release(w, -1));
                lineFreeAt = now;
                ++split;
            }
        }
        w->pollTick();
        ASSERT_TRUE(answered(*sim, *w));
        heard.note();
        for (const auto& [row, text] : expected) {
            const QString shown = w->grid->cells(1, row);
            if (shown == text) {
                if (std::exchange(stamps[row], w->grid->cells(3, row)) != w->grid->cells(3, row))
                    ++fresh[row];
            } else if (!c.missing || shown != QLatin1String(c.missing)) {
                wrong << QStringLiteral("tick %1, %2: \"%3\"").arg(t).arg(w->grid->cells(0, row), shown);
            }
        }
    }
    EXPECT_GE(split, 2);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String("; ")).toStdString() << "\n" << logText(w).toStdString();
    // The readings go on: each row has been read again since the pauses began.
    for (const auto& [row, text] : expected)
        EXPECT_GE(fresh[row], 1) << "row " << row << " (" << text.toStdString() << ")\n" << logText(w).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, SplitReplyTest, ::testing::ValuesIn(splitReplies),
                         [](const ::testing::TestParamInfo<SplitReply>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a stray byte after a give-up

// A bath that falls silent, so the window gives up on its question and moves on, then sends
// one stray byte a second before the answer owed can no longer come. The byte begins no
// answer: the next question goes out when the answer owed is given up, as it would without
// the byte, not a whole wait later. A first character of an answer does hold it back.
struct StrayByte {
    const char* name;
    QByteArray stray;
    bool holds;   // whether it may begin the answer, so the next question waits a whole wait more
};

void PrintTo(const StrayByte& c, std::ostream* out)
{
    *out << c.name;
}

class StrayByteTest : public ExchangeFaultTest, public ::testing::WithParamInterface<StrayByte> {};

TEST_P(StrayByteTest, AfterAGiveUpItHoldsTheJulabosNextQuestionOnlyIfItMayBeginTheAnswer)
{
    const StrayByte& c = GetParam();
    InstrumentWindow* w = placeOn("Julabo Calibration Bath", std::make_unique<JulaboSimulator>(21.25, 30.0));
    ASSERT_NE(w, nullptr);
    answerDuringWaits(*sim, w);
    w->startClicked();
    const int tickMs = w->pollTimer->interval();
    for (int i = 0; i < 6; ++i)
        tick(w, tickMs);
    ASSERT_FALSE(w->grid->cells(1, 2).isEmpty()) << logText(w).toStdString();
    // From now on the bath answers nothing.
    sim->holdReplies(true);
    const int asked = sim->requestsInAll();
    for (int i = 0; i < 100 && !w->session().holdingForLateAnswer(); ++i)
        tick(w, tickMs);
    ASSERT_TRUE(w->session().holdingForLateAnswer());
    const int heard = sim->requestsInAll();
    ASSERT_EQ(heard, asked + 1);
    const qint64 owedMs = w->session().lateAnswerHoldMs();
    const qint64 gaveUpAt = Clock::monotonicMs();
    while (Clock::monotonicMs() < gaveUpAt + owedMs - 1000)
        tick(w, tickMs);
    const qint64 sentBefore = sim->bytesSentInAll();
    sim->send(c.stray);
    ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() > sentBefore; }));
    while (sim->requestsInAll() == heard && Clock::monotonicMs() < gaveUpAt + owedMs + 20000)
        tick(w, tickMs);
    ASSERT_GT(sim->requestsInAll(), heard) << logText(w).toStdString();
    const qint64 heldMs = Clock::monotonicMs() - gaveUpAt;
    if (c.holds)
        EXPECT_GT(heldMs, owedMs + 5000);
    else
        EXPECT_LE(heldMs, owedMs + tickMs);
}

INSTANTIATE_TEST_SUITE_P(Julabo, StrayByteTest,
                         ::testing::Values(StrayByte{"Noise", "\xFF", false}, StrayByte{"Digit", "2", true}),
                         [](const ::testing::TestParamInfo<StrayByte>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a reading that is no number

// The scanner does not acknowledge its channel selections. Channel 001 answers "OVLD",
// which is that channel's reading: it reads -1000 at once, not after the reply watchdog,
// and the healthy channel 101 never reads -1000 meanwhile.
TEST_F(ExchangeFaultTest, ASuperDaqChannelAnsweringOverloadReadsMissingAtOnceAndTheOthersStayLive)
{
    auto scanner = std::make_unique<FlukeReadingSimulator>(FlukeReadingSimulator::Kind::SuperDaq);
    scanner->change([](FlukeReadingInstrument& m) {
        m.slot1 = true;
        m.channelReplies.insert(1, "OVLD");
    });
    FlukeReadingSimulator& daq = *scanner;
    auto* w = dynamic_cast<TSuperDAQWindow*>(placeOn("1586A Super-DAQ", std::move(scanner)));
    ASSERT_NE(w, nullptr);
    answerDuringWaits(daq, w);
    w->Button1Click();
    qint64 overloadAsked = -1;
    qint64 overloadShown = -1;
    QStringList healthyMissing;
    bool healthyRead = false;
    for (int i = 0; i < 40; ++i) {
        tick(w, 1000);
        const qint64 now = Clock::monotonicMs();
        if (overloadAsked < 0 && daq.channelsRead().contains(1))
            overloadAsked = now;
        if (overloadShown < 0 && w->grid->cells(1, 1) == QLatin1String("-1000"))
            overloadShown = now;
        const QString healthy = w->grid->cells(1, 2);
        const QString live = liveValue(datalogger(), QStringLiteral("Ch 101"));
        // Before its first reading the datalogger logs a chosen channel as missing, as it
        // does any channel that never reported; once read, it never reads missing again.
        healthyRead = healthyRead || healthy == QLatin1String("20.101");
        if (healthyRead && (healthy == QLatin1String("-1000") || (!live.isEmpty() && live.toDouble() == -1000)))
            healthyMissing << QStringLiteral("%1 s: grid %2, datalogger %3").arg(now / 1000).arg(healthy, live);
    }
    ASSERT_GE(overloadAsked, 0);
    ASSERT_GE(overloadShown, 0) << logText(w).toStdString();
    // Read with the reply that said it: within the scan of both channels.
    EXPECT_LE(overloadShown - overloadAsked, 3000) << logText(w).toStdString();
    EXPECT_TRUE(healthyRead);
    EXPECT_TRUE(healthyMissing.isEmpty()) << healthyMissing.join(QLatin1String("; ")).toStdString();
    EXPECT_EQ(w->grid->cells(1, 2), QStringLiteral("20.101"));
    EXPECT_FALSE(logText(w).contains(QStringLiteral("Restarted: "))) << logText(w).toStdString();
    const QList<int> read = daq.channelsRead();
    EXPECT_GE(read.count(1), 10);
    EXPECT_GE(read.count(101), 10);
}

// ---------------------------------------------------------------- a well's reply that is no number

// A well whose display shows no number answers its temperature query with dashes. The
// reply is shown as received and the cycle moves on: the setpoint is read again, and the
// query is not asked over and over.
struct DashedWell {
    const char* name;
    const char* device;
    std::function<std::unique_ptr<SetpointSimulator>()> simulator;
    QByteArray query;           // answered with dashes
    QByteArray setpointQuery;   // the cycle's other step
};

void PrintTo(const DashedWell& c, std::ostream* out)
{
    *out << c.name;
}

const DashedWell dashedWells[] = {
    {"Fluke6109", "Fluke 6109A/7109A Portable Bath", [] { return std::make_unique<FlukeWellSimulator>(21.5, 30.0); },
     "SOUR:SENS:DATA?", "SOUR:SPO?"},
    // Switches its output on at Start with the same command as the 6109.
    {"Infrared418x", "Fluke 418x IR Calibrator", [] { return std::make_unique<FlukeWellSimulator>(21.5, 30.0); },
     "SOUR:SENS:DATA?", "SOUR:SPO?"},
    {"Fluke9142", "Fluke 9142P Well", [] { return std::make_unique<HartWellSimulator>(21.5, 30.0); }, "t", "s"},
    {"Fluke9173", "Fluke 9173 Well", [] { return std::make_unique<HartWellSimulator>(21.5, 30.0); }, "t", "s"},
};

class DashedWellTest : public ExchangeFaultTest, public ::testing::WithParamInterface<DashedWell> {
protected:
    // The well placed on its simulator; `before` runs before Start.
    InstrumentWindow* placeWell(SetpointSimulator*& instrument, const std::function<void(SetpointSimulator&)>& before = {})
    {
        std::unique_ptr<SetpointSimulator> well = GetParam().simulator();
        instrument = well.get();
        InstrumentWindow* w = placeOn(GetParam().device, std::move(well));
        if (!w)
            return nullptr;
        if (before)
            before(*instrument);
        answerDuringWaits(*instrument, w);
        w->startClicked();
        return w;
    }
};

TEST_P(DashedWellTest, ADashedReplyIsShownAndTheCycleMovesOn)
{
    const DashedWell& c = GetParam();
    SetpointSimulator* well = nullptr;
    InstrumentWindow* w = placeWell(well);
    ASSERT_NE(w, nullptr);
    SetpointSimulator& instrument = *well;
    const int tickMs = w->pollTimer->interval();
    for (int i = 0; i < 20 && !w->grid->cells(1, 2).startsWith(QLatin1String("21")); ++i)
        tick(w, tickMs);
    ASSERT_TRUE(w->grid->cells(1, 2).startsWith(QLatin1String("21"))) << logText(w).toStdString();

    instrument.answerWith(c.query, "-----\r\n");
    ASSERT_TRUE(answered(instrument, *w));
    instrument.clearRecords();
    bool dashesShown = false;
    // Past the reply watchdog's time: a query asked again after it would show.
    for (int ms = 0; ms < 12000; ms += tickMs) {
        tick(w, tickMs);
        dashesShown = dashesShown || w->grid->cells(1, 2).startsWith(QLatin1String("---"));
    }
    QList<QByteArray> cycle;
    for (const QByteArray& request : instrument.requests())
        if (request == c.query || request == c.setpointQuery)
            cycle << request;
    const QString heard = QString::fromLatin1(cycle.join(' '));
    EXPECT_TRUE(dashesShown) << logText(w).toStdString();
    const qsizetype dashed = cycle.indexOf(c.query);
    ASSERT_GE(dashed, 0) << heard.toStdString();
    EXPECT_GE(cycle.mid(dashed).count(c.setpointQuery), 3) << heard.toStdString();
    for (qsizetype i = 1; i < cycle.size(); ++i)
        EXPECT_FALSE(cycle[i] == c.query && cycle[i - 1] == c.query) << heard.toStdString();
}

// Dashes as the very first answers after Start: they are the answers' own form, never the
// acknowledgement of the start command, so the rows show them at once and no restart comes.
TEST_P(DashedWellTest, DashesAsTheFirstAnswersAfterStartAreShownNotTakenForAnAcknowledgement)
{
    const DashedWell& c = GetParam();
    SetpointSimulator* well = nullptr;
    InstrumentWindow* w = placeWell(well, [&](SetpointSimulator& instrument) {
        instrument.answerWith(c.query, "-----\r\n");
        instrument.answerWith(c.setpointQuery, "-----\r\n");
    });
    ASSERT_NE(w, nullptr);
    const int tickMs = w->pollTimer->interval();
    // Well within the reply watchdog's time.
    for (int ms = 0; ms < 6000; ms += tickMs)
        tick(w, tickMs);
    EXPECT_TRUE(w->grid->cells(1, 1).startsWith(QLatin1String("---"))) << logText(w).toStdString();
    EXPECT_TRUE(w->grid->cells(1, 2).startsWith(QLatin1String("---"))) << logText(w).toStdString();
    EXPECT_FALSE(logText(w).contains(QStringLiteral("Restarted"))) << logText(w).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Wells, DashedWellTest, ::testing::ValuesIn(dashedWells),
                         [](const ::testing::TestParamInfo<DashedWell>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- one lost reply, one wait

// The Super Thermometer loses one reply. The watchdog asks again, the instrument answers;
// the other copy's answer, which may only be late, is owed as long as the give-up owed it
// (as long again as it was awaited, and the late-answer time), so the next channel's query
// follows after that second wait at most.
TEST_F(ExchangeFaultTest, ALostReplyCostsTheSuperThermometerNoMoreThanASecondWait)
{
    auto thermometer = std::make_unique<FlukeReadingSimulator>(FlukeReadingSimulator::Kind::SuperThermometer);
    FlukeReadingSimulator& instrument = *thermometer;
    auto* w = dynamic_cast<TSuperThermometerWindow*>(placeOn("159x Super Thermometer", std::move(thermometer)));
    ASSERT_NE(w, nullptr);
    scriptedDialogs().answerChoice(0);
    w->Button1Click();
    const QPoint second = w->StringGrid1->cellRect(6, 2).center();
    w->gridMouseDown(Qt::LeftButton, Qt::NoModifier, second.x(), second.y());
    for (int i = 0; i < 20 && instrument.channelsRead().count(2) < 2; ++i)
        tick(w, 1000);
    ASSERT_GE(instrument.channelsRead().count(2), 2) << logText(w).toStdString();

    // The reply to the next query is lost.
    ASSERT_TRUE(answered(instrument, *w));
    instrument.clearRecords();
    instrument.dropNextReplies(1);
    std::vector<std::pair<QByteArray, qint64>> heard;
    for (int i = 0; i < 60; ++i) {
        tick(w, 1000);
        const QList<QByteArray> requests = instrument.requests();
        for (qsizetype r = qsizetype(heard.size()); r < requests.size(); ++r)
            heard.emplace_back(requests[r], Clock::monotonicMs());
    }
    QStringList order;
    for (const auto& [request, at] : heard)
        order << QStringLiteral("%1 at %2 ms").arg(QString::fromLatin1(request)).arg(at - heard.front().second);
    const std::string told = order.join(QLatin1String(", ")).toStdString();
    ASSERT_GE(heard.size(), 3u) << told;
    // Lost, asked again after the watchdog's time, answered, and then the other channel once
    // the first copy's answer, which may only be late, can no longer come.
    const QByteArray lost = heard[0].first;
    EXPECT_EQ(heard[1].first, lost) << told;
    EXPECT_GE(heard[1].second - heard[0].second, 15000) << told;
    EXPECT_NE(heard[2].first, lost) << told;
    EXPECT_LE(heard[2].second - heard[1].second,
              heard[1].second - heard[0].second + w->session().settings().exchange.matching.lateAnswerMs + 2000)
        << told;
}

// ---------------------------------------------------------------- a late answer behind a switchbox

// A Vexa-2 reads box channels B1 to B3 through a switchbox on input B, asking each with the
// same "GET DATA" while the box window switches the channel where the conversation cannot
// see. The thermometer answers each request later than the window waits (its 15 s watchdog),
// in order. Box channel k's value never stands under another channel, in the grid or at
// the datalogger: a late answer is filed under the channel that asked, or nowhere.
class LateBehindSwitchboxTest : public Vexa2FamilyTest<TVexa2Window> {
protected:
    LateBehindSwitchboxTest() : Vexa2FamilyTest("Dravenor Vexa-2") {}
};

TEST_F(LateBehindSwitchboxTest, ABoxChannelsLateReadingNeverStandsUnderAnother)
{
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    // B1, B2 and B3 (grid rows 2 to 4) are logged; A1 is not.
    for (std::size_t i = 1; i < vexa->RowLogFlags.size(); ++i)
        vexa->RowLogFlags[i] = i >= 2 && i <= 4;
    // 100 ms of program time once the box has taken the relay its window selected: the box
    // switches in the seconds before the request, which pass at once on the program's clock.
    const auto advance = [&] {
        boxesSwitched();
        step();
        answered(sim, *vexa);
    };
    vexa->Button1Click();
    const std::vector<int> rows{2, 3, 4};
    const auto value = [&](int row) { return vexa->StringGrid1->cells(1, row); };
    // Each channel read once through the box, at once.
    const auto allRead = [&] {
        return std::all_of(rows.begin(), rows.end(),
                           [&](int row) { return !value(row).isEmpty() && value(row) != QLatin1String("-1000"); });
    };
    for (int ms = 0; ms < 120000 && !allRead(); ms += 100)
        advance();
    ASSERT_TRUE(allRead()) << cycleLog().join(QLatin1Char('\n')).toStdString();
    std::map<int, double> own;
    std::map<int, QString> stamps;
    for (int row : rows) {
        own[row] = value(row).toDouble();
        stamps[row] = vexa->StringGrid1->cells(3, row);
    }
    // Input B reads 20 C plus the box channel: the resistances rise with the channel.
    ASSERT_LT(own[2], own[3]);
    ASSERT_LT(own[3], own[4]);
    // A value closest to another row's reading belongs to that row.
    const auto belongsElsewhere = [&](int row, const QString& text) {
        if (text.isEmpty())
            return false;
        const double v = text.toDouble();
        if (v == -1000)
            return false;
        return std::any_of(rows.begin(), rows.end(), [&](int other) {
            return other != row && std::abs(v - own[other]) <= std::abs(v - own[row]);
        });
    };

    sim.holdReplies(true);
    HeardTimes heard(sim);
    constexpr qint64 lateMs = 16000;
    qint64 lineFreeAt = 0;
    // Each value seen under a channel it does not belong to, with the first time it stood there.
    std::map<QString, int> wrong;
    std::map<int, int> fresh;
    for (int ms = 0; ms < 200000; ms += 100) {
        advance();
        heard.note();
        // Each answer LateMs after its request, one after the other.
        const int oldest = sim.oldestHeldReply();
        if (oldest >= 0 && Clock::monotonicMs() >= std::max(heard.at(oldest) + lateMs, lineFreeAt)) {
            const qint64 before = sim.bytesSentInAll();
            const qint64 released = sim.releaseHeldBytes(-1);
            ASSERT_TRUE(waitUntil([&] { return sim.bytesSentInAll() >= before + released; }));
            ASSERT_TRUE(answered(sim, *vexa));
            lineFreeAt = Clock::monotonicMs();
        }
        for (int row : rows) {
            const QString name = vexa->StringGrid1->cells(0, row);
            if (belongsElsewhere(row, value(row)))
                wrong.try_emplace(QStringLiteral("grid %1: %2").arg(name, value(row)), ms / 1000);
            const QString live = liveValue(datalogger(), QLatin1Char(' ') + name + QLatin1Char(' '));
            if (belongsElsewhere(row, live))
                wrong.try_emplace(QStringLiteral("datalogger %1: %2").arg(name, live), ms / 1000);
            const QString stamp = vexa->StringGrid1->cells(3, row);
            if (std::abs(value(row).toDouble() - own[row]) < 1e-9 && std::exchange(stamps[row], stamp) != stamp)
                ++fresh[row];
        }
    }
    QStringList told;
    for (const auto& [what, second] : wrong)
        told << QStringLiteral("%1 from %2 s").arg(what).arg(second);
    EXPECT_TRUE(wrong.empty()) << told.join(QLatin1String("; ")).toStdString() << "\n"
                               << cycleLog().join(QLatin1Char('\n')).toStdString();
    // The late answers were read: each channel has shown its reading again.
    for (int row : rows)
        EXPECT_GE(fresh[row], 1) << "row " << row << "\n" << cycleLog().join(QLatin1Char('\n')).toStdString();
}

} // namespace
