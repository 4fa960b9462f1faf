#include "devices/baths/kambic_bath_window.h"
#include "devices/blocks/druck_dbc_window.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "sim/ei_bisynch_simulator.h"
#include "sim/fluke_well_simulator.h"
#include "sim/haake_simulator.h"
#include "sim/hart7012_simulator.h"
#include "sim/julabo_simulator.h"
#include "sim/kambic_simulator.h"
#include "sim/lauda_simulator.h"
#include "sim/mensor_simulator.h"
#include "sim/tecal700_simulator.h"
#include "sim/text_block_simulator.h"
#include "sim/vwr_simulator.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

// The text-protocol baths and controllers against instruments that say more than they
// are asked, or fall silent: a reading lands in its own row or in none.

namespace {

using SetpointAnswer = SetpointSimulator::SetpointAnswer;

// A window, the instrument it talks to and what that says to a setpoint of 50.
struct TextBath {
    const char* name;
    const char* device;
    std::function<std::unique_ptr<PtySimulator>()> simulator;
    QByteArray answerTo50;          // the instrument's echo of the command that sets 50
    double setpointAfterStart = 30;   // the instruments answer 30 and 21.5 unless their start sets one
    bool linesEndCommands = true;     // commands end in CR or LF
    // The window's own timers a tick of the test runs besides the poll timer.
    std::function<void(InstrumentWindow*)> ownTimers = {};
};

const TextBath hart{"Hart7012", "Hart 7012 Calibration Bath",
                    [] { return std::make_unique<Hart7012Simulator>(21.5, 30.0); }, "s=50\r\n"};
const TextBath fluke{"Fluke6109", "Fluke 6109A/7109A Portable Bath",
                     [] { return std::make_unique<FlukeWellSimulator>(21.5, 30.0); }, "SOUR:SPO 50\r\n"};
const TextBath furnace{"Fluke9118A", "Fluke 9118A Furnace",
                       [] { return std::make_unique<FlukeWellSimulator>(21.5, 30.0); }, "SOUR:SPO 50\r\n"};
// Its start sequence sets 0.
const TextBath mensor{"Mensor", "Mensor CPC3000", [] { return std::make_unique<MensorSimulator>(21.5, 30.0); },
                      "Setpt 50\r\n", 0.0};
const TextBath haake{"Haake", "Haake B7 Liquid Bath", [] { return std::make_unique<HaakeSimulator>(21.5, 30.0); },
                     "S  05000\r"};
const TextBath lauda{"Lauda", "Lauda Ecoline Staredition",
                     [] { return std::make_unique<LaudaSimulator>(21.5, 30.0); }, "OUT_SP_00_50.0\r\n"};
const TextBath vwr{"Vwr", "VWR Water Bath", [] { return std::make_unique<VwrSimulator>(21.5, 30.0); }, "S 50\r\n"};
const TextBath hartWell{"HartWell", "Fluke 9142P Well", [] { return std::make_unique<HartWellSimulator>(21.5, 30.0); },
                        "s=50\r\n"};
const TextBath surfaceProbe{"SurfaceProbe", "Hart Surface Probe Calibrator",
                            [] { return std::make_unique<HartWellSimulator>(21.5, 30.0); }, "s=50\r\n"};
const TextBath well9173{"Well9173", "Fluke 9173 Well", [] { return std::make_unique<HartWellSimulator>(21.5, 30.0); },
                        "s 50\r\n"};
const TextBath furnace9150{"Furnace9150", "Fluke 9150 Furnace",
                           [] { return std::make_unique<HartWellSimulator>(21.5, 30.0); }, "s=50\r\n"};
// The blocks, whose answers to a setpoint look much like their readings.
const TextBath druck{"DruckDbc", "Druck DBC Calibration Block",
                     [] { return std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::DruckDbc, 21.5, 30.0); },
                     "*00OP=50\n\r", 30, true, [](InstrumentWindow* w) {
                         auto* block = static_cast<TDruckDBCWindow*>(w);
                         if (block->Timer1->enabled())
                             block->Timer1Timer();
                     }};
const TextBath tecal{"Tecal700", "Techne Tecal 700", [] { return std::make_unique<Tecal700Simulator>(21.5, 30.0); },
                     "S=5000\r\n", 30, false};
const TextBath aslB{"AslB", "ASL Bxxx Block",
                    [] { return std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::AslB, 21.5, 30.0); },
                    "L01S#05001*", 30, false};
const TextBath infrared418x{"Infrared418x", "Fluke 418x IR Calibrator",
                            [] { return std::make_unique<FlukeWellSimulator>(21.5, 30.0); }, "SOUR:SPO 50\r\n"};
const TextBath julabo{"Julabo", "Julabo Calibration Bath", [] {
                          auto sim = std::make_unique<JulaboSimulator>(21.5, 30.0);
                          sim->setDriftStep(0);
                          return std::unique_ptr<PtySimulator>(std::move(sim));
                      }, {}};

class TextReplyMatchingTest : public StartedProgramTest {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        setManualWaitHook({});
        sim.reset();
    }
    InstrumentWindow* startBath(const TextBath& bath)
    {
        bath_ = &bath;
        sim = bath.simulator();
        // A wait on the program's clock lasts a moment of real time: a line instrument hears
        // the whole command written before it, as it would in the real wait, before a purge.
        if (!bath.linesEndCommands)
            return startWindow(bath);
        setManualWaitHook([this] {
            waitUntil([this] {
                const QByteArray heard = sim->receivedText();
                return heard.isEmpty() || heard.endsWith('\r') || heard.endsWith('\n');
            }, 500);
        });
        return startWindow(bath);
    }
    InstrumentWindow* startWindow(const TextBath& bath)
    {
        auto* w = dynamic_cast<InstrumentWindow*>(place(QString::fromLatin1(bath.device), QStringLiteral("COM5"), sim.get()));
        if (w)
            w->startClicked();
        return w;
    }
    // Lets out every answer held whose question was heard answerMs ago or more, in order, but
    // drops the answer to `lost`; then keeps the rows if they show anything but 30 / 21.5.
    void answerLateAndLookAtRows(InstrumentWindow* w, std::map<int, qint64>& heardAt, qint64 answerMs, int lost,
                                 QStringList& wrong, int t)
    {
        for (int oldest = sim->oldestHeldReply(); oldest >= 0 && heardAt.count(oldest)
                                                  && Clock::monotonicMs() >= heardAt[oldest] + answerMs;
             oldest = sim->oldestHeldReply()) {
            if (oldest == lost) {
                sim->dropOldestHeldReply();
                continue;
            }
            const qint64 sent = sim->bytesSentInAll() + sim->releaseHeldBytes(-1);
            ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= sent; }));
            ASSERT_TRUE(answered(*sim, *w));
        }
        const auto [setpoint, process] = rows(w);
        if ((setpoint >= 0 && setpoint != 30.0) || (process >= 0 && process != 21.5))
            wrong << QStringLiteral("%1 / %2 at %3 s").arg(w->grid->cells(1, 1), w->grid->cells(1, 2)).arg(t);
    }
    // The setpoint row and the process-value row as numbers (-1 while empty).
    static std::pair<double, double> rows(const InstrumentWindow* w)
    {
        const auto value = [w](int row) {
            const QString text = w->grid->cells(1, row);
            return text.isEmpty() ? -1.0 : readingFromCell(text);
        };
        return {value(1), value(2)};
    }
    // Ticks until the rows read sp and pv, a few cycles at most; every other pair of
    // readings seen on the way (a setpoint other than sp or was, a process value other
    // than pv) is kept.
    bool tickUntilRows(InstrumentWindow* w, double sp, double pv, double was, QStringList& wrong, int tickMs = 1000)
    {
        const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
        // Thirty ticks of asking; ticks that wait for an answer owed don't count.
        for (int i = 0, held = 0; i < 30 && held < 120; w->session().holdingForLateAnswer() ? ++held : ++i) {
            const auto [setpoint, process] = rows(w);
            if (!(setpoint < 0 || near(setpoint, sp) || near(setpoint, was)) || !(process < 0 || near(process, pv)))
                wrong << QStringLiteral("%1 / %2").arg(w->grid->cells(1, 1), w->grid->cells(1, 2));
            if (near(setpoint, sp) && near(process, pv))
                return true;
            runWindow(w, tickMs, tickMs);
            if (bath_ && bath_->ownTimers)
                bath_->ownTimers(w);
        }
        return false;
    }

    std::unique_ptr<PtySimulator> sim;
    const TextBath* bath_ = nullptr;
};

struct SetpointAnswerCase {
    const TextBath* bath;
    SetpointAnswer when;
};

void PrintTo(const SetpointAnswerCase& c, std::ostream* out)
{
    *out << c.bath->name << " answering its set command " << int(c.when);
}

class SetpointAnswerTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<SetpointAnswerCase> {};

// The instrument answers the set command, at once or only after the next request went
// out: that answer is no reading, and the cycle stays where it was.
TEST_P(SetpointAnswerTest, AnAnswerToTheSetCommandIsNoReadingAndShiftsNothing)
{
    const TextBath& bath = *GetParam().bath;
    InstrumentWindow* w = startBath(bath);
    ASSERT_NE(w, nullptr);
    auto* instrument = dynamic_cast<SetpointSimulator*>(sim.get());
    instrument->answerSetpoints(GetParam().when, bath.answerTo50);
    const double was = bath.setpointAfterStart;
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, was, 21.5, was, wrong));

    typeSetpointInDialog(w, QStringLiteral("50"));
    EXPECT_TRUE(tickUntilRows(w, 50.0, 21.5, was, wrong));
    // And for good: several cycles later each row still holds its own reading.
    for (int i = 0; i < 6; ++i)
        runWindow(w, 1000);
    EXPECT_TRUE(tickUntilRows(w, 50.0, 21.5, was, wrong));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
    EXPECT_DOUBLE_EQ(instrument->setpoint(), 50.0);
}

std::vector<SetpointAnswerCase> setpointAnswerCases()
{
    std::vector<SetpointAnswerCase> cases;
    for (const TextBath* bath : {&hart, &fluke, &furnace, &mensor, &haake, &lauda, &hartWell, &surfaceProbe, &well9173,
                                 &infrared418x, &druck, &tecal, &aslB})
        for (SetpointAnswer when : {SetpointAnswer::AtOnce, SetpointAnswer::BeforeNextReply, SetpointAnswer::AfterNextReply})
            cases.push_back({bath, when});
    return cases;
}

std::string setpointAnswerCaseName(const ::testing::TestParamInfo<SetpointAnswerCase>& info)
{
    const char* const when[] = {"", "AtOnce", "BeforeTheNextReply", "AfterTheNextReply"};
    return std::string(info.param.bath->name) + when[int(info.param.when)];
}

INSTANTIATE_TEST_SUITE_P(Baths, SetpointAnswerTest, ::testing::ValuesIn(setpointAnswerCases()), setpointAnswerCaseName);

// A setpoint sent while the answer to a poll is still on its way: the cycle that begins again
// after the write asks nothing until that answer has come and gone, so it is never taken
// for the answer to the other query.
TEST_F(TextReplyMatchingTest, ASetpointWhileAPollsAnswerIsOnItsWayNeverSwapsTheRows)
{
    InstrumentWindow* w = startBath(aslB);
    ASSERT_NE(w, nullptr);
    // Readings that do not name their query: only the order of the answers tells them apart.
    dynamic_cast<TextBlockSimulator*>(sim.get())->setBareReplies(true);
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, 30.0, 21.5, 30.0, wrong));
    ASSERT_TRUE(answered(*sim, *w));
    // The next poll goes out; its answer is 1.5 s on its way.
    sim->holdReplies(true);
    runWindow(w, 1000);
    ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
    const int asked = sim->requestsInAll();
    typeSetpointInDialog(w, QStringLiteral("40"));
    ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
    Clock::advanceMs(500);
    w->pollTick();
    const qint64 sent = sim->bytesSentInAll() + sim->releaseRepliesBefore(asked);
    ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= sent; }));
    ASSERT_TRUE(answered(*sim, *w));
    sim->holdReplies(false);
    sim->releaseRepliesBefore(sim->requestsInAll());
    EXPECT_TRUE(tickUntilRows(w, 40.0, 21.5, 30.0, wrong));
    for (int i = 0; i < 6; ++i)
        runWindow(w, 1000);
    EXPECT_TRUE(tickUntilRows(w, 40.0, 21.5, 30.0, wrong));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

// A window, the instrument behind it and the poll timer's interval.
struct SilentCase {
    const TextBath* bath;
    int tickMs;
    bool pendingSetpoint;   // Send raises a flag that the next poll honours
};

const TextBath eurotherm{"EurothermEiBisynch", "Eurotherm PID",
                         [] { return std::make_unique<EiBisynchSimulator>("21.5", "30.0"); }, {}, 30, false};

void PrintTo(const SilentCase& c, std::ostream* out)
{
    *out << c.bath->name;
}

class SilenceTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<SilentCase> {};

// Ten seconds of silence: "Restarted: ", -1000 in the rows, the request that went
// unanswered sent again; once the instrument answers again the readings and a setpoint
// typed meanwhile follow.
TEST_P(SilenceTest, TenSecondsOfSilenceRestartTheStepAndTheRowsNoLongerLookLive)
{
    const int tickMs = GetParam().tickMs;
    const double was = GetParam().bath->setpointAfterStart;
    InstrumentWindow* w = startBath(*GetParam().bath);
    ASSERT_NE(w, nullptr);
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, was, 21.5, was, wrong, tickMs));

    // The answer to the request out is handled, the next goes unanswered.
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() > 0; }));
    sim->setSilent(true);
    runWindow(w, tickMs, tickMs);
    const QByteArray unanswered = w->lastRequest();
    ASSERT_TRUE(waitUntil([&] { return sim->receivedText().endsWith(unanswered); }));
    const qsizetype heard = sim->receivedText().size();
    for (int t = 0; t < 9000; t += tickMs)
        runWindow(w, tickMs, tickMs);
    EXPECT_EQ(sim->receivedText().size(), heard);
    EXPECT_EQ(rows(w), std::make_pair(was, 21.5)) << w->logMemo->lines().toStringList().join(QLatin1Char('\n')).toStdString();

    if (GetParam().pendingSetpoint)
        typeSetpointInDialog(w, QStringLiteral("50"));
    Clock::advanceMs(2000);
    w->pollTick();
    const QStringList log = w->logMemo->lines().toStringList();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) { return line.startsWith(QStringLiteral("Restarted: ")); }));
    EXPECT_EQ(w->grid->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(w->grid->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 2).toDouble(), -1000);
    // The request goes out again: at once where the window asks the same question again
    // (whichever answer comes first answers it), else once the answer given up on can no
    // longer come; where a setpoint typed meanwhile went first and may be answered late,
    // once that answer can no longer come either.
    if (w->session().holdingForLateAnswer()) {
        EXPECT_EQ(sim->receivedText().size(), heard);
        Clock::advanceMs(w->session().lateAnswerHoldMs());
        w->pollTick();
    }
    if (GetParam().pendingSetpoint && w->session().settings().cycle.setpoint.answeredLate) {
        EXPECT_TRUE(w->session().holdingForLateAnswer());
        Clock::advanceMs(w->session().lateAnswerHoldMs());
        w->pollTick();
    }
    EXPECT_TRUE(waitUntil([&] {
        const QByteArray received = sim->receivedText();
        return received.size() > heard && received.endsWith(unanswered);
    }));

    sim->setSilent(false);
    const double setpoint = GetParam().pendingSetpoint ? 50.0 : was;
    EXPECT_TRUE(tickUntilRows(w, setpoint, 21.5, -1000, wrong, tickMs));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, SilenceTest,
                         ::testing::Values(SilentCase{&vwr, 1000, true}, SilentCase{&fluke, 1000, true},
                                           SilentCase{&furnace, 1000, true}, SilentCase{&mensor, 1000, true},
                                           SilentCase{&eurotherm, 2000, false}, SilentCase{&hartWell, 1000, true},
                                           SilentCase{&surfaceProbe, 1000, true}, SilentCase{&well9173, 1000, true},
                                           SilentCase{&infrared418x, 1000, true}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) {
                             return std::string(info.param.bath->name);
                         });

// Some firmware spells the setpoint's name out before the colon ("set: 30.000 C" to "s"):
// the reply names its query all the same, so it is stored, and the window never restarts.
class SpelledNameTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<const TextBath*> {};

TEST_P(SpelledNameTest, ASetpointReplyNamedSetIsStoredAndTheInstrumentNeverLooksSilent)
{
    const TextBath& bath = *GetParam();
    sim = bath.simulator();
    auto* instrument = dynamic_cast<SetpointSimulator*>(sim.get());
    instrument->nameSetpoint("set");
    InstrumentWindow* w = startWindow(bath);
    ASSERT_NE(w, nullptr);
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, 30.0, 21.5, 30.0, wrong)) << w->logMemo->lines().toStringList().join(QLatin1Char('\n')).toStdString();
    instrument->setSetpoint(35.0);
    EXPECT_TRUE(tickUntilRows(w, 35.0, 21.5, 30.0, wrong));
    for (int i = 0; i < 12; ++i)
        runWindow(w, 1000);
    const QStringList log = w->logMemo->lines().toStringList();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString& line) { return line.startsWith(QStringLiteral("Restarted: ")); }));
    EXPECT_EQ(rows(w), std::make_pair(35.0, 21.5));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(LetterModels, SpelledNameTest,
                         ::testing::Values(&hart, &hartWell, &furnace9150, &surfaceProbe, &well9173),
                         [](const ::testing::TestParamInfo<const TextBath*>& info) { return std::string(info.param->name); });

// A window, the query its instrument answers with text, and that text.
struct OddReplyCase {
    const TextBath* bath;
    QByteArray query;   // without its end
    QByteArray reply;   // with its line end
};

void PrintTo(const OddReplyCase& c, std::ostream* out)
{
    *out << c.bath->name;
}

class OddReplyTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<OddReplyCase> {};

// An instrument whose display shows no number answers the setpoint query with text that
// names the query, again and again: the row shows the text as received and the cycle goes
// on with the next query, so the process value stays live and nothing restarts.
TEST_P(OddReplyTest, AReplyThatIsNoNumberIsShownAsReceivedAndTheNextQueryFollows)
{
    const OddReplyCase& c = GetParam();
    sim = c.bath->simulator();
    auto* instrument = dynamic_cast<SetpointSimulator*>(sim.get());
    instrument->answerWith(c.query, c.reply);
    InstrumentWindow* w = startWindow(*c.bath);
    ASSERT_NE(w, nullptr);
    const auto shows = [w](const QString& setpoint, double process) {
        const QString text = w->grid->cells(1, 2);
        return w->grid->cells(1, 1) == setpoint && !text.isEmpty() && std::abs(readingFromCell(text) - process) < 1e-6;
    };
    const QString dashes = QStringLiteral("-----");
    for (int i = 0; i < 12 && !shows(dashes, 21.5); ++i)
        runWindow(w, 1000);
    EXPECT_TRUE(shows(dashes, 21.5)) << w->grid->cells(1, 1).toStdString() << " / " << w->grid->cells(1, 2).toStdString();
    instrument->setTemperature(22.25);
    for (int i = 0; i < 12 && !shows(dashes, 22.25); ++i)
        runWindow(w, 1000);
    EXPECT_TRUE(shows(dashes, 22.25));
    const QStringList log = w->logMemo->lines().toStringList();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString& line) { return line.startsWith(QStringLiteral("Restarted: ")); }));
}

INSTANTIATE_TEST_SUITE_P(Wells, OddReplyTest,
                         ::testing::Values(OddReplyCase{&hart, "s", "s: ----- C\r\n"},
                                           OddReplyCase{&hartWell, "s", "s: ----- C\r\n"},
                                           OddReplyCase{&furnace9150, "s", "s: ----- C\r\n"},
                                           OddReplyCase{&surfaceProbe, "s", "s: ----- C\r\n"},
                                           OddReplyCase{&well9173, "s", "s: -----C\r\n"}),
                         [](const ::testing::TestParamInfo<OddReplyCase>& info) {
                             return std::string(info.param.bath->name);
                         });

// The SCPI models' replies name no query: one that is no number ("-----") is the answer to
// the query asked all the same, shown as received, and the cycle goes on; the readings
// come back once the instrument answers with numbers.
class UnnamedTextReplyTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<const TextBath*> {};

TEST_P(UnnamedTextReplyTest, AnUnnamedReplyThatIsNoNumberIsShownAsReceivedAndTheCycleGoesOn)
{
    sim = GetParam()->simulator();
    auto* instrument = dynamic_cast<SetpointSimulator*>(sim.get());
    InstrumentWindow* w = startWindow(*GetParam());
    ASSERT_NE(w, nullptr);
    QStringList seen;
    ASSERT_TRUE(tickUntilRows(w, 30.0, 21.5, 30.0, seen));
    // Every query heard so far has its number answered: the dashes answer only what comes after.
    ASSERT_TRUE(answered(*sim, *w));
    const qsizetype before = sim->requests().count("SOUR:SPO?");
    instrument->answerWith("SOUR:SPO?", "-----\r\n");
    // The dashes are the setpoint's reading, shown as they came; the temperature is read
    // after it, and the setpoint asked again in its turn, well before any watchdog.
    bool shown = false;
    for (int i = 0; i < 8 && (!shown || sim->requests().count("SOUR:SPO?") < before + 2); ++i) {
        ASSERT_TRUE(answered(*sim, *w));
        runWindow(w, 1000);
        shown = shown || w->grid->cells(1, 1) == QStringLiteral("-----");
    }
    EXPECT_TRUE(shown);
    EXPECT_GE(sim->requests().count("SOUR:SPO?"), before + 2);
    EXPECT_TRUE(sim->requests().contains("SOUR:SENS:DATA?"));

    instrument->answerWith("SOUR:SPO?", {});
    QStringList wrong;
    EXPECT_TRUE(tickUntilRows(w, 30.0, 21.5, 30.0, wrong));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ScpiModels, UnnamedTextReplyTest, ::testing::Values(&fluke, &furnace, &infrared418x),
                         [](const ::testing::TestParamInfo<const TextBath*>& info) { return std::string(info.param->name); });

// A well that answers its output command "OUTP:STAT 1" with "OK", late: after the window's
// wait and its purge, just in front of the answer to the first poll.
class OutputAnsweredLateWell : public FlukeWellSimulator {
public:
    OutputAnsweredLateWell() : FlukeWellSimulator(21.5, 30.0) {}
    ~OutputAnsweredLateWell() override { stop(); }

protected:
    QByteArray answer(const QByteArray& request) override
    {
        const QByteArray reply = FlukeWellSimulator::answer(request);
        if (request == "OUTP:STAT 1") {
            owed_ = "OK\r\n";
            return {};
        }
        return std::exchange(owed_, QByteArray()) + reply;
    }

private:
    QByteArray owed_;   // under the harness's lock
};

class OutputCommandAnswerTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<const TextBath*> {};

// The answer to the start's output command is no reading: it never shows in the setpoint
// row, the first poll keeps waiting for its own answer, and the rows never swap, in the
// grid or in the datalogger.
TEST_P(OutputCommandAnswerTest, ALateAnswerToTheOutputCommandIsNoReadingAndSwapsNoRows)
{
    sim = std::make_unique<OutputAnsweredLateWell>();
    // The window's second after the output command lasts until the instrument heard it.
    setManualWaitHook([this] { waitUntil([this] { return sim->receivedText().endsWith("OUTP:STAT 1\r\n"); }, 2000); });
    InstrumentWindow* w = startWindow(*GetParam());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(sim->waitForRequests(2));
    ASSERT_EQ(sim->requests().mid(0, 2), (QList<QByteArray>{"OUTP:STAT 1", "SOUR:SPO?"}));
    const QString setpoint = QStringLiteral("30.000");
    const QString process = QStringLiteral("21.500");
    QStringList wrong;
    const auto keepWrong = [&wrong](const QString& where, const QString& text) {
        if (const QString seen = where + QStringLiteral(": ") + text; !wrong.contains(seen))
            wrong << seen;
    };
    int cycles = 0;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(answered(*sim, *w));
        runWindow(w, 1000);
        const QString sp = w->grid->cells(1, 1);
        const QString pv = w->grid->cells(1, 2);
        if (!sp.isEmpty() && sp != setpoint)
            keepWrong(QStringLiteral("Setpoint"), sp);
        if (!pv.isEmpty() && pv != process)
            keepWrong(QStringLiteral("Proc Var"), pv);
        if (sp == setpoint && pv == process)
            ++cycles;
        TDataloggerWindow* logger = datalogger();
        for (int row = 1; logger && row < logger->DataGrid->rowCount(); ++row) {
            const QString name = logger->DataGrid->cells(0, row);
            const QString value = logger->DataGrid->cells(1, row);
            const double expected = name.contains(QStringLiteral("Proc Var")) ? 21.5
                                    : name.contains(QStringLiteral("Setpoint")) ? 30.0 : 0;
            // -1000 stands for a row not read yet.
            if (expected != 0 && !value.isEmpty() && value.toDouble() != missingReading
                && std::abs(value.toDouble() - expected) > 1e-6)
                keepWrong(QStringLiteral("datalogger ") + name, value);
        }
    }
    EXPECT_GE(cycles, 4);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString() << "\n"
                                 << w->logMemo->lines().toStringList().join(QLatin1Char('\n')).toStdString();
    // The answer did come, and was logged.
    const QStringList log = w->logMemo->lines().toStringList();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) { return line.startsWith(QStringLiteral("OK")); }));
}

INSTANTIATE_TEST_SUITE_P(OutputCommand, OutputCommandAnswerTest, ::testing::Values(&infrared418x, &fluke),
                         [](const ::testing::TestParamInfo<const TextBath*>& info) { return std::string(info.param->name); });

// A window of the wells family, the command that sets 40.50 on its instrument and the
// query that reads the setpoint back, and how long after that command its answer comes.
struct LateSetpointCase {
    const TextBath* bath;
    QByteArray setCommand;      // without its end
    QByteArray setpointQuery;   // without its end
    int lateMs;
};

void PrintTo(const LateSetpointCase& c, std::ostream* out)
{
    *out << c.bath->name << " answering its set command " << c.lateMs << " ms late";
}

class LateSetpointAnswerTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<LateSetpointCase> {};

// The instrument answers a setpoint with the bare number, long after the window's own
// wait, and answers nothing else before it, as one busy taking the setpoint does. On the
// window's own timers and the real clock: no poll goes out before that answer, the answer
// reaches neither a row nor the datalogger, and polling goes on after it.
TEST_P(LateSetpointAnswerTest, ASetpointAnsweredLateNeverBecomesAReading)
{
    const LateSetpointCase& c = GetParam();
    Clock::setReal();
    sim = c.bath->simulator();
    auto* instrument = dynamic_cast<SetpointSimulator*>(sim.get());
    ASSERT_NE(instrument, nullptr);
    InstrumentWindow* w = startWindow(*c.bath);
    ASSERT_NE(w, nullptr);
    const auto logText = [w] { return w->logMemo->lines().toStringList().join(QLatin1Char('\n')).toStdString(); };
    const auto shows = [w](const QString& setpoint, const QString& process) {
        return w->grid->cells(1, 1) == setpoint && w->grid->cells(1, 2) == process;
    };
    const QString was = QStringLiteral("30.000");
    const QString set = QStringLiteral("40.500");
    const QString process = QStringLiteral("21.500");
    ASSERT_TRUE(processEventsUntil([&] { return shows(was, process); }, 15000)) << logText();

    // Typed while the setpoint query is answered but not yet read: the poll after the
    // setpoint is the process value's.
    ASSERT_TRUE(processEventsUntil([&] { return w->lastRequest().trimmed() == c.setpointQuery; }));
    const QByteArray lateAnswer = "40.50\r\n";
    instrument->answerSetpointsLate(c.lateMs, lateAnswer);
    typeSetpointInDialog(w, QStringLiteral("40.50"));

    QStringList wrong;
    const auto keepWrong = [&wrong](const QString& where, const QString& text) {
        const QString seen = where + QStringLiteral(": ") + text;
        if (!wrong.contains(seen))
            wrong << seen;
    };
    qsizetype askedBeforeAnswer = -1;   // requests heard after the set command when its answer came
    const auto watched = [&] {
        const QString setpoint = w->grid->cells(1, 1);
        if (!setpoint.isEmpty() && setpoint != was && setpoint != set)
            keepWrong(QStringLiteral("Setpoint"), setpoint);
        if (const QString value = w->grid->cells(1, 2); !value.isEmpty() && value != process)
            keepWrong(QStringLiteral("Proc Var"), value);
        TDataloggerWindow* logger = datalogger();
        for (int row = 1; logger && row < logger->DataGrid->rowCount(); ++row) {
            const QString value = logger->DataGrid->cells(1, row);
            if (logger->DataGrid->cells(0, row).contains(QStringLiteral("Proc Var")) && !value.isEmpty()
                && std::abs(value.toDouble() - 21.5) > 1e-6)
                keepWrong(QStringLiteral("datalogger"), value);
        }
        const bool answerCame = sim->sentText().contains("\n" + lateAnswer);
        const QList<QByteArray> heard = sim->requests();
        const qsizetype at = heard.indexOf(c.setCommand);
        if (askedBeforeAnswer < 0 && answerCame && at >= 0)
            askedBeforeAnswer = heard.size() - 1 - at;
        // Polling went on: the setpoint and the process value were both read since.
        return askedBeforeAnswer >= 0 && heard.size() - at > 2 && shows(set, process);
    };
    EXPECT_TRUE(processEventsUntil(watched, 20000)) << logText();
    EXPECT_EQ(askedBeforeAnswer, 0) << sim->requests().join(' ').toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString() << "\n" << logText();
    EXPECT_DOUBLE_EQ(instrument->setpoint(), 40.5);
}

std::vector<LateSetpointCase> lateSetpointCases()
{
    struct Family {
        const TextBath* bath;
        QByteArray setCommand;
        QByteArray setpointQuery;
    };
    const Family family[] = {{&hartWell, "s=40.50", "s"},
                             {&furnace9150, "s=40.50", "s"},
                             {&surfaceProbe, "s=40.50", "s"},
                             {&well9173, "s 40.50", "s"},
                             {&infrared418x, "SOUR:SPO 40.50", "SOUR:SPO?"}};
    std::vector<LateSetpointCase> cases;
    for (const Family& model : family)
        for (int lateMs : {700, 1500})
            cases.push_back({model.bath, model.setCommand, model.setpointQuery, lateMs});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Wells, LateSetpointAnswerTest, ::testing::ValuesIn(lateSetpointCases()),
                         [](const ::testing::TestParamInfo<LateSetpointCase>& info) {
                             return std::string(info.param.bath->name) + std::to_string(info.param.lateMs) + "ms";
                         });

// A reply the one-second tick cuts in two is taken when whole, never in parts, and never
// a tail of one with the beginning of the next.
TEST_F(TextReplyMatchingTest, AKambicReplySplitOverATickIsTakenWhole)
{
    auto kambic = std::make_unique<KambicSimulator>(25.37, 25.0);
    KambicSimulator& bath = *kambic;
    sim = std::move(kambic);
    auto* w = dynamic_cast<TKambicBathWindow*>(place(QStringLiteral("Kambic OB Bath"), QStringLiteral("COM5"), sim.get()));
    ASSERT_NE(w, nullptr);
    w->Button9Click();
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, 25.0, 25.37, 25.0, wrong));

    // On a loaded machine a tick may have come before the bath's answer: the window gave up
    // on it and sends its next poll once the answer can no longer come, at a tick.
    for (int i = 0; i < 10 && (w->session().holdingForLateAnswer() || !w->session().awaitingReply()); ++i)
        runWindow(w, 1000);
    ASSERT_FALSE(w->session().holdingForLateAnswer());
    ASSERT_TRUE(w->session().awaitingReply());

    // "T=25.37 Tset=25" now, ".00 PWR=40" and the line end after the tick.
    bath.setReplySplit(15, 400);
    for (int reply = 0; reply < 4; ++reply) {
        const int replies = bath.replyCount();
        // Where the poll goes out only at the window's next tick, that tick comes first.
        for (int i = 0; i < 3 && !waitUntil([w] { return w->port().bytesWaiting() >= 15; }, 1000); ++i)
            runWindow(w, 1000);
        ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 15; }));
        runWindow(w, 1000);
        EXPECT_EQ(rows(w), std::make_pair(25.0, 25.37));
        ASSERT_TRUE(bath.waitForReplies(replies + 1));
        ASSERT_TRUE(answered(bath, *w));
        // The rest must have reached the port: a tick that finds nothing gives up on the poll.
        ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() > 0; }));
        runWindow(w, 1000);
        EXPECT_EQ(rows(w), std::make_pair(25.0, 25.37));
        EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("25.00"));
    }
    EXPECT_TRUE(wrong.isEmpty());
}



// What comes on the line in front of an answer and is none.
enum class StrayLine { Noise, Empty, Echo, GlitchByte };

struct StrayLineCase {
    const TextBath* bath;
    StrayLine line;
};

void PrintTo(const StrayLineCase& c, std::ostream* out)
{
    *out << c.bath->name << " stray line " << int(c.line);
}

class StrayLineTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<StrayLineCase> {};

// Noise, an empty line, the echo of the query or a glitch byte comes while a read's answer is
// on its way: it answers nothing, and spoils nothing. Taken for the answer, it would send the next query, and the answer on
// its way would be filed under that one: each row showing the other's value from then on.
TEST_P(StrayLineTest, ALineThatIsNoAnswerLeavesTheReadAwaitedAndEachRowItsOwnValue)
{
    const TextBath& bath = *GetParam().bath;
    InstrumentWindow* w = startBath(bath);
    ASSERT_NE(w, nullptr);
    const double was = bath.setpointAfterStart;
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, was, 21.5, was, wrong));

    // A query goes out whose answer is held on its way. An answer that went out before the
    // hold is in the port before the tick that reads it, however slowly a loaded machine
    // carries it there: a tick that finds nothing gives up on the query.
    sim->holdReplies(true);
    for (int i = 0; i < 30 && sim->oldestHeldReply() < 0; ++i) {
        Clock::advanceMs(1000);
        ASSERT_TRUE(answered(*sim, *w));
        w->pollTick();
        ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
    }
    ASSERT_GE(sim->oldestHeldReply(), 0);
    const QByteArray asked = w->lastRequest().trimmed();
    // A glitch byte has no line end: it comes glued to the head of the answer.
    const QByteArray stray = GetParam().line == StrayLine::Noise        ? QByteArray("#?~noise\r\n")
                             : GetParam().line == StrayLine::Empty      ? QByteArray("\r\n")
                             : GetParam().line == StrayLine::GlitchByte ? QByteArray("\xFF")
                                                                        : asked + "\r\n";
    const qint64 sent = sim->bytesSentInAll() + stray.size();
    sim->send(stray);
    ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= sent && w->port().bytesWaiting() >= stray.size(); }));
    // From here on each row shows its own reading: not the stray line, not -1000, not the
    // other row's value.
    const auto rowsOwn = [&] {
        if (rows(w) != std::make_pair(was, 21.5))
            wrong << QStringLiteral("%1 / %2").arg(w->grid->cells(1, 1), w->grid->cells(1, 2));
    };
    Clock::advanceMs(1000);
    w->pollTick();
    rowsOwn();
    ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
    // The answer comes, and whatever the window asked meanwhile is answered after it, all in
    // the port before the next tick.
    sim->holdReplies(false);
    const qint64 released = sim->bytesSentInAll() + sim->releaseRepliesBefore(sim->requestsInAll());
    ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= released; }));
    ASSERT_TRUE(answered(*sim, *w));
    // Long enough for two whole cycles of the slowest (the Julabo waits out its commands).
    for (int i = 0; i < 45; ++i) {
        runWindow(w, 1000);
        rowsOwn();
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

std::vector<StrayLineCase> strayLineCases()
{
    std::vector<StrayLineCase> cases;
    // The Haake's commands go out a byte at a time: a wait after a byte is no wait for a line.
    static const TextBath haakeByteWise{haake.name, haake.device, haake.simulator, haake.answerTo50, 30, false};
    for (const TextBath* bath : {&vwr, &fluke, &infrared418x, &hart, &julabo, &haakeByteWise, &mensor, &tecal})
        for (StrayLine line : {StrayLine::Noise, StrayLine::Empty, StrayLine::Echo, StrayLine::GlitchByte})
            cases.push_back({bath, line});
    return cases;
}

std::string strayLineCaseName(const ::testing::TestParamInfo<StrayLineCase>& info)
{
    const char* const lines[] = {"Noise", "EmptyLine", "Echo", "GlitchByte"};
    return std::string(info.param.bath->name) + lines[int(info.param.line)];
}

INSTANTIATE_TEST_SUITE_P(Baths, StrayLineTest, ::testing::ValuesIn(strayLineCases()), strayLineCaseName);

// A bath slower than its wait, one of whose answers is lost: each question asked again owes
// the answers of the copies before it, and the copy asked last may take as long as the bath
// has been seen to take. Owed for less, the last copy's answer is filed under the next
// question, and each row shows the other's value from then on.
TEST_F(TextReplyMatchingTest, ASlowBathThatLosesAnAnswerKeepsEachReadingInItsRow)
{
    InstrumentWindow* w = startBath(lauda);
    ASSERT_NE(w, nullptr);
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, 30.0, 21.5, 30.0, wrong));
    ASSERT_TRUE(answered(*sim, *w));

    constexpr qint64 answerMs = 17000;
    sim->holdReplies(true);
    const int first = sim->requestsInAll();
    std::map<int, qint64> heardAt;
    const auto heard = [&] {
        for (int n = sim->requestsInAll(), i = first; i < n; ++i)
            heardAt.emplace(i, Clock::monotonicMs());
    };
    for (int t = 0; t < 150; ++t) {
        Clock::advanceMs(1000);
        w->pollTick();
        ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
        heard();
        // Every answer 17 s after its question; the answer to the third question is lost.
        answerLateAndLookAtRows(w, heardAt, answerMs, first + 2, wrong, t);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

}

namespace {

// A bath slower than its wait asked the same question again at uneven times (a setpoint's
// restart a second after the question, another five seconds later), the answer to the first
// copy lost: the copy asked last is owed at least as long as giving it up would owe it. Owed
// only for the mean time between the copies, its answer is filed under the next question.
TEST_F(TextReplyMatchingTest, ACopyAskedAgainAtUnevenTimesKeepsItsAnswerInItsRow)
{
    InstrumentWindow* w = startBath(lauda);
    ASSERT_NE(w, nullptr);
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, 30.0, 21.5, 30.0, wrong));
    ASSERT_TRUE(answered(*sim, *w));

    // The setpoint query goes out next; from it on every answer comes late.
    for (int i = 0; i < 4 && !sim->requests().endsWith(QByteArray("IN_PV_00")); ++i) {
        runWindow(w, 1000);
        ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
        ASSERT_TRUE(answered(*sim, *w));
    }
    constexpr qint64 answerMs = 12500;
    sim->holdReplies(true);
    Clock::advanceMs(1000);
    w->pollTick();
    ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
    ASSERT_TRUE(sim->requests().endsWith(QByteArray("IN_SP_00")));
    const int firstCopy = sim->requestsInAll() - 1;
    std::map<int, qint64> heardAt{{firstCopy, Clock::monotonicMs()}};
    const auto heard = [&] {
        for (int n = sim->requestsInAll(), i = firstCopy; i < n; ++i)
            heardAt.emplace(i, Clock::monotonicMs());
    };
    for (int t = 0; t < 60; ++t) {
        if (t == 1 || t == 6) {
            ASSERT_TRUE(typeSetpointInDialog(w, QStringLiteral("30")));
            heard();
        }
        Clock::advanceMs(1000);
        w->pollTick();
        ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
        heard();
        answerLateAndLookAtRows(w, heardAt, answerMs, firstCopy, wrong, t);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(sim->requests().count(QByteArray("OUT_SP_00_30.0")), 2);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}


struct LateBathCase {
    const TextBath* bath;
    qint64 answerMs;
    // When Start is pressed, in seconds after the answers turned late; -1: never.
    int startAtSecond = -1;
};

void PrintTo(const LateBathCase& c, std::ostream* out)
{
    *out << c.bath->name << " answering " << c.answerMs << " ms late";
    if (c.startAtSecond >= 0)
        *out << ", Started at " << c.startAtSecond << " s";
}

class LateBathTest : public TextReplyMatchingTest, public ::testing::WithParamInterface<LateBathCase> {};

// A bath that answered at once begins to answer later than its wait.
// - Between two and three of its waits late, the watchdog restarts the cycle while an answer is
//   on its way. That answer is owed until it comes; forgotten a little before, it is taken for
//   the other question the restart asks first, and each row shows the other's value.
// - Started while a question is on its way: the Start cut that question's wait short, but its
//   answer still comes, within the wait or as late as a time-out would have owed it, and the
//   Start's first question is answered after it. Owed only as long as it had been awaited, the
//   Start's question is taken for it and its own answer left to the next question.
// Once it answers at once again, both rows read within two waits and the late-answer time.
TEST_P(LateBathTest, EveryReadingStaysInItsRow)
{
    InstrumentWindow* w = startBath(*GetParam().bath);
    ASSERT_NE(w, nullptr);
    QStringList wrong;
    ASSERT_TRUE(tickUntilRows(w, 30.0, 21.5, 30.0, wrong));
    ASSERT_TRUE(answered(*sim, *w));

    constexpr int lateFor = 150;
    sim->holdReplies(true);
    const int first = sim->requestsInAll();
    std::map<int, qint64> heardAt;
    const auto heard = [&] {
        for (int n = sim->requestsInAll(), i = first; i < n; ++i)
            heardAt.emplace(i, Clock::monotonicMs());
    };
    int readAgainAt = -1;
    for (int t = 0; t < lateFor + 60 && readAgainAt < 0; ++t) {
        if (t == GetParam().startAtSecond) {
            w->startClicked();
            ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
            heard();
        }
        Clock::advanceMs(1000);
        w->pollTick();
        ASSERT_TRUE(sim->waitUntilAnswered(w->port().bytesWritten()));
        heard();
        answerLateAndLookAtRows(w, heardAt, t < lateFor ? GetParam().answerMs : 0, -1, wrong, t);
        if (HasFatalFailure())
            return;
        if (t >= lateFor && rows(w) == std::pair{30.0, 21.5})
            readAgainAt = t;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
    const int recoverySeconds = int(2 * w->session().settings().cycle.watchdog.ms
                                    + w->session().settings().exchange.matching.lateAnswerMs) / 1000 + 5;
    EXPECT_GE(readAgainAt, lateFor);
    EXPECT_LE(readAgainAt, lateFor + recoverySeconds);
}

INSTANTIATE_TEST_SUITE_P(Baths, LateBathTest,
                         ::testing::Values(LateBathCase{&lauda, 25000}, LateBathCase{&lauda, 28000},
                                           LateBathCase{&vwr, 28000}, LateBathCase{&haake, 20000, 2},
                                           LateBathCase{&vwr, 20000, 2}, LateBathCase{&fluke, 20000, 2}),
                         [](const ::testing::TestParamInfo<LateBathCase>& info) {
                             const LateBathCase& c = info.param;
                             std::string name = std::string(c.bath->name) + std::to_string(c.answerMs / 1000) + "s";
                             if (c.startAtSecond >= 0)
                                 name += "StartedAt" + std::to_string(c.startAtSecond) + "s";
                             return name;
                         });

}
