// The poll session and command chains on their own: no window, no port, an instrument
// line held in memory and the program's clock moved by hand.

#include "devices/common/engine/command_chain.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "support/memory_line.h"
#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A two-step instrument: "P0" and "P1" polled in turn, every reply recorded.
class Owner : public PollSession::Owner {
public:
    Owner()
    {
        log.setLines(std::make_unique<ListLines>(logLines));
        auto memory = std::make_unique<MemoryLine>();
        line = memory.get();
        session.useConnection(std::move(memory));
        session.steps().setStepCount(2);
        session.settings().terminator = "\r";
    }

    QByteArray pollCommand(int step) override { return "P" + QByteArray::number(step) + "\r"; }
    void parseReply(int step, const QString& reply) override { parsed << QStringLiteral("%1:%2").arg(step).arg(reply); }
    QString replyText(const QByteArray& bytes) const override { return QString::fromLatin1(bytes); }
    bool byteRead(char) override { return true; }
    bool replyFitsStep(int, const QString& reply) const override { return !isReading || isReading(reply); }
    void lateReplyDropped(const QByteArray& bytes) override { log.add(QString::fromLatin1(bytes)); }
    void continueAfterReply() override
    {
        session.steps().advance();
        session.sendNext();
    }
    int writePollCommand(const QByteArray& command) override
    {
        session.writeCommand(command);
        return 1;
    }
    void replyTimedOut() override { session.timedOut(); }
    SetpointCommand setpointCommand(const QString& text) override
    {
        if (text.isEmpty())
            return SetpointCommand::refuse();
        if (sequence)
            return {.bytes = "O1\r", .then = {{"S" + text.toLatin1() + "\r", 100}, {"S" + text.toLatin1() + "\r", 100}}};
        return {"S" + text.toLatin1() + "\r"};
    }
    QString connectionTarget() const override { return QStringLiteral("COM1"); }
    void prepareStart() override { ++starts; }
    void startCycle() override
    {
        session.steps().reset(0);
        session.watchdog().stamp();
        session.sendNext();
    }
    void reportOpenFailure() override { openFailures += session.openFailureToReport() ? 1 : 0; }
    void restartAfterSilence() override { ++ownRestarts; }
    void restartWithStart() override { session.start(); }
    void logCommand(const QByteArray& command) override { log.add(QString::fromLatin1(command.trimmed())); }
    void logReply(const QString& reply) override { log.add(reply); }
    void replyHandled(const QString& reply) override { handled << reply; }
    void portStateChanged(PortState state) override { portStates << state; }
    void markRowsMissing() override { ++rowsMissing; }
    QString setpointText() const override { return setpoint; }
    void showSetpointRefusal() override { ++refusals; }
    void setpointAnswered(const QString& answer) override { answers << answer; }
    TrafficLog& trafficLog() override { return log; }
    void pollTimerEnabled(bool enabled) override { polling = enabled; }
    bool pollTimerRunning() const override { return polling; }

    void answer(const QByteArray& bytes)
    {
        line->incoming += bytes;
        session.tick();
    }

    PollSession session{*this};
    MemoryLine* line = nullptr;
    TrafficLog log;
    QStringList logLines;
    QStringList parsed;
    // What the instrument's readings look like; none: anything is.
    std::function<bool(const QString&)> isReading;
    QStringList handled;
    QStringList answers;
    bool sequence = false;
    QList<PortState> portStates;
    QString setpoint = QStringLiteral("25");
    int starts = 0;
    int openFailures = 0;
    int ownRestarts = 0;
    int rowsMissing = 0;
    int refusals = 0;
    bool polling = false;
};

// Two instruments sharing one line: "P0" asks the one at address 1, which feeds rows 1
// and 2; "P1" asks the one at address 2, which feeds row 3.
class SharedLineOwner : public Owner {
public:
    SharedLineOwner() { session.settings().cycle.watchdog = {.ms = 10000, .silenceMarksRowsMissing = true}; }

    std::optional<int> stepAddress(int step) const override { return step + 1; }
    void parseReply(int step, const QString& reply) override
    {
        for (int row : rowsOf(step + 1))
            rows[row] = reply;
    }
    void markAddressMissing(int address) override
    {
        for (int row : rowsOf(address))
            rows[row] = QStringLiteral("-1000");
    }
    void markRowsMissing() override
    {
        Owner::markRowsMissing();
        for (QString& row : rows)
            row = QStringLiteral("-1000");
    }
    static QList<int> rowsOf(int address) { return address == 1 ? QList<int>{1, 2} : QList<int>{3}; }
    // Silence: the watchdog's time passes with nothing read, then the wait for an answer
    // that may still come.
    void fallSilent()
    {
        Clock::advanceMs(10001);
        session.tick();
        Clock::advanceMs(session.lateAnswerHoldMs());
        session.tick();
    }

    QMap<int, QString> rows{{1, {}}, {2, {}}, {3, {}}};
};

// Start, then P0 given up on at the watchdog's time, the cycle moving on: P1 waits behind
// its answer. Gives back how long that answer is still owed.
qint64 giveUpTheFirstRequest(Owner& o)
{
    o.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::MoveOn};
    o.session.start();
    Clock::advanceMs(10001);
    o.session.tick();
    return o.session.lateAnswerHoldMs();
}

class PollSessionTest : public ProgramTest {
protected:
    void TearDown() override { setManualWaitHook({}); }
    Owner owner;
};

} // namespace

TEST_F(PollSessionTest, RepliesMoveTheCycleThroughItsSteps)
{
    owner.session.start();
    EXPECT_TRUE(owner.session.running());
    EXPECT_EQ(owner.portStates, (QList<PortState>{PortState::Closed, PortState::Open}));
    owner.answer("10.0\r\n");
    owner.answer("20.0\r\n");
    EXPECT_EQ(owner.parsed, (QStringList{"0:10.0", "1:20.0"}));
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P1\r", "P0\r"}));
    // A reply split over two ticks is handled once, whole.
    owner.answer("30");
    owner.answer(".5\r\n");
    EXPECT_EQ(owner.parsed.last(), "0:30.5");
}

TEST_F(PollSessionTest, AnUnopenablePortIsReportedOncePerStreakOfUnattendedRestarts)
{
    owner.line->openable = false;
    owner.session.start();
    EXPECT_FALSE(owner.session.running());
    EXPECT_EQ(owner.openFailures, 1);
    for (int i = 0; i < 3; ++i)
        owner.session.restartUnattended([this] { owner.session.start(); });
    EXPECT_EQ(owner.openFailures, 1);
    owner.session.start();   // by hand: reported again
    EXPECT_EQ(owner.openFailures, 2);
}

TEST_F(PollSessionTest, WatchdogActionsAfterSilence)
{
    struct Case {
        TimeoutAction action;
        QList<QByteArray> written;
        int ownRestarts;
        bool restartLine;
        // Written at the time-out: the same question asked again goes out at once, anything
        // else once the answer given up on can no longer come.
        qsizetype writtenAtOnce;
    } cases[] = {
        {TimeoutAction::MoveOn, {"P0\r", "P1\r"}, 0, false, 1},
        {TimeoutAction::Resend, {"P0\r", "P0\r"}, 0, true, 2},
        {TimeoutAction::Restart, {"P0\r", "P0\r"}, 0, true, 1},
        {TimeoutAction::Own, {"P0\r"}, 1, true, 1},
        {TimeoutAction::ResendRequest, {"P0\r", "P0\r"}, 0, true, 2},
    };
    for (const Case& c : cases) {
        Owner o;
        o.session.settings().cycle.watchdog = {.ms = 10000, .action = c.action, .silenceMarksRowsMissing = true};
        o.session.start();
        Clock::advanceMs(10000);
        o.session.tick();   // not yet: the time-out must be passed
        EXPECT_EQ(o.line->written.size(), 1);
        Clock::advanceMs(1);
        o.session.tick();
        EXPECT_EQ(o.ownRestarts, c.ownRestarts);
        EXPECT_EQ(o.rowsMissing, 1);
        EXPECT_EQ(o.line->written.size(), c.writtenAtOnce) << int(c.action);
        // Anything else waits as long again as the window waited, and the late-answer time:
        // the silent instrument may only be slow.
        if (c.writtenAtOnce < c.written.size()) {
            EXPECT_EQ(o.session.lateAnswerHoldMs(), 10001 + 2000) << int(c.action);
            Clock::advanceMs(10001 + 2000 - 1);
            o.session.tick();
            EXPECT_EQ(o.line->written.size(), c.writtenAtOnce) << int(c.action);
        }
        Clock::advanceMs(1);
        o.session.tick();
        EXPECT_EQ(o.line->written, c.written) << int(c.action);
        EXPECT_EQ(o.logLines.join('|').contains("Restarted: "), c.restartLine) << o.logLines.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(PollSessionTest, AResendWhereTheStepMovesOnBeforeItsCommandRepeatsTheAwaitedStep)
{
    owner.session.settings().cycle.options.advance = StepAdvance::BeforeSend;
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Resend};
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Pending};
    owner.session.start();
    owner.session.setpointRequested();
    Clock::advanceMs(10001);
    owner.session.tick();
    Clock::advanceMs(2000);
    owner.session.tick();
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P1\r", "S25\r", "P1\r"}));
}

TEST_F(PollSessionTest, CountdownLinesOnQuietTicksUntilTheRestart)
{
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Resend, .countdownLines = true};
    owner.session.start();
    Clock::advanceMs(4000);
    owner.session.tick();
    EXPECT_EQ(owner.logLines.last(), "Interface re-starting in: 00:00:06");
}

TEST_F(PollSessionTest, APendingSetpointGoesOutBeforeTheNextPoll)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Pending};
    owner.session.start();
    owner.session.setpointRequested();
    EXPECT_EQ(owner.line->written.size(), 1);
    owner.answer("10.0\r\n");
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "S25\r", "P1\r"}));
    EXPECT_FALSE(owner.session.setpointPending());
}

TEST_F(PollSessionTest, AnImmediateSetpointWaitsWhileOtherWindowsGoOnAndRestartsTheCycle)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Immediate, .waitAfterMs = 500,
                                         .pumpWhileWaiting = true, .restartCycleAfter = true};
    owner.session.start();
    owner.answer("10.0\r\n");   // now at step 1
    int ticksDuringWait = 0;
    setManualWaitHook([&] {
        // The poll timer ticks while other windows go on, but reads nothing while the write waits.
        owner.line->incoming = "20.0\r\n";
        owner.session.tick();
        ++ticksDuringWait;
    });
    const qint64 before = Clock::monotonicMs();
    owner.session.setpointRequested();
    setManualWaitHook({});
    EXPECT_GE(Clock::monotonicMs() - before, 500);
    EXPECT_GT(ticksDuringWait, 0);
    // The restart gave up on P1, whose answer may still come: P0 waits until it has come
    // and gone, so it is never taken for P0's.
    EXPECT_EQ(owner.line->written.mid(2), QList<QByteArray>{"S25\r"});
    owner.session.tick();   // P1's answer, dropped
    owner.session.tick();   // nothing more
    EXPECT_EQ(owner.line->written.mid(2), (QList<QByteArray>{"S25\r", "P0\r"}));
    EXPECT_EQ(owner.parsed, QStringList{"0:10.0"});
}

namespace {

// A setpoint written while the instrument may answer it late, in the form of a reading.
struct LateSetpointCase {
    const char* name;
    SetpointPolicy::Kind kind;   // pending, or immediate with the cycle begun again after it
    int answerAfterMs;           // after the write's own wait; -1: never answered
    QByteArray pollAfter;        // the poll that follows the write
};

void PrintTo(const LateSetpointCase& c, std::ostream* out)
{
    *out << c.name;
}

class LateSetpointTest : public PollSessionTest, public ::testing::WithParamInterface<LateSetpointCase> {};

} // namespace

// The poll after the write waits until that answer has come and a tick found nothing
// more, or until it can no longer come; the answer is dropped, never taken for a reading.
TEST_P(LateSetpointTest, ThePollWaitsForTheAnswerAndTheAnswerIsNoReading)
{
    const LateSetpointCase& c = GetParam();
    owner.session.settings().cycle.setpoint = {.kind = c.kind, .waitAfterMs = 100, .restartCycleAfter = true,
                                         .answeredLate = true};
    owner.session.start();
    if (c.kind == SetpointPolicy::Kind::Pending)
        owner.session.setpointRequested();
    owner.answer("10.0\r\n");
    if (c.kind == SetpointPolicy::Kind::Immediate)
        owner.session.setpointRequested();
    const qsizetype write = owner.line->written.indexOf("S25\r");
    ASSERT_GE(write, 0);
    ASSERT_EQ(owner.line->written.size(), write + 1);
    EXPECT_TRUE(owner.session.holdingForLateAnswer());

    const int lateAnswerMs = owner.session.settings().exchange.matching.lateAnswerMs;
    int pollAtMs = -1;
    for (int ms = 500; ms <= lateAnswerMs + 1000 && pollAtMs < 0; ms += 500) {
        if (ms - 500 < c.answerAfterMs && c.answerAfterMs <= ms)
            owner.line->incoming += "25.0\r\n";
        Clock::advanceMs(500);
        owner.session.tick();
        if (owner.line->written.size() > write + 1)
            pollAtMs = ms;
    }
    ASSERT_GT(pollAtMs, 0) << "no poll after the setpoint";
    if (c.answerAfterMs >= 0) {
        // The tick after the one that dropped the answer found nothing more.
        EXPECT_GE(pollAtMs, c.answerAfterMs + 500);
        EXPECT_FALSE(owner.logLines.filter(QStringLiteral("25.0")).isEmpty()) << owner.logLines.join(u'|').toStdString();
    } else {
        EXPECT_GE(pollAtMs, lateAnswerMs);
    }
    EXPECT_EQ(owner.line->written.mid(write + 1), QList<QByteArray>{c.pollAfter});
    owner.answer("20.0\r\n");
    for (const QString& reading : owner.parsed)
        EXPECT_FALSE(reading.endsWith(QStringLiteral("25.0"))) << reading.toStdString();
    EXPECT_TRUE(owner.parsed.last().endsWith(QStringLiteral(":20.0"))) << owner.parsed.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LateSetpointTest,
    ::testing::Values(LateSetpointCase{"PendingAnswered700ms", SetpointPolicy::Kind::Pending, 700, "P1\r"},
                      LateSetpointCase{"PendingAnswered1500ms", SetpointPolicy::Kind::Pending, 1500, "P1\r"},
                      LateSetpointCase{"PendingNeverAnswered", SetpointPolicy::Kind::Pending, -1, "P1\r"},
                      LateSetpointCase{"ImmediateAnswered700ms", SetpointPolicy::Kind::Immediate, 700, "P0\r"},
                      LateSetpointCase{"ImmediateNeverAnswered", SetpointPolicy::Kind::Immediate, -1, "P0\r"}),
    [](const ::testing::TestParamInfo<LateSetpointCase>& info) { return std::string(info.param.name); });

// Written at once while a poll is awaited, the cycle going on around it: the poll keeps
// its answer, which no wait for the setpoint's own answer may drop.
TEST_F(PollSessionTest, AnImmediateSetpointBesideAnAwaitedPollLeavesThatPollItsAnswer)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Immediate, .stopTimer = false,
                                         .answeredLate = true};
    owner.session.start();
    owner.session.setpointRequested();
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "S25\r"}));
    EXPECT_FALSE(owner.session.holdingForLateAnswer());
    owner.answer("10.0\r\n");
    EXPECT_EQ(owner.parsed, QStringList{"0:10.0"});
    EXPECT_EQ(owner.line->written.last(), "P1\r");
}

// A start during the pumped wait after a setpoint begins a new cycle: the write's send
// goes no further, and nothing waits for an answer to a write of the cycle that ended.
TEST_F(PollSessionTest, AStartDuringThePumpedWaitAfterASetpointEndsItsSend)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Pending, .waitAfterMs = 500,
                                         .pumpWhileWaiting = true, .answeredLate = true};
    owner.session.start();
    owner.session.setpointRequested();
    bool started = false;
    setManualWaitHook([&] {
        if (!std::exchange(started, true))
            owner.session.start();
    });
    const qint64 before = Clock::monotonicMs();
    owner.answer("10.0\r\n");
    setManualWaitHook({});
    EXPECT_TRUE(started);
    // The wait ended with the start, at its first slice.
    EXPECT_LT(Clock::monotonicMs() - before, 500);
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "S25\r", "P0\r"}));
    EXPECT_FALSE(owner.session.holdingForLateAnswer());
    owner.answer("11.0\r\n");
    EXPECT_EQ(owner.parsed, (QStringList{"0:10.0", "0:11.0"}));
}

TEST_F(PollSessionTest, ARefusedSetpointTextIsReportedAtEachSendAndNeverSent)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Immediate};
    owner.session.start();
    for (const QString& text : {QStringLiteral(""), QStringLiteral("25\r*RST")}) {
        owner.setpoint = text;
        owner.session.setpointRequested();
        owner.session.setpointRequested();
    }
    EXPECT_EQ(owner.refusals, 4);
    EXPECT_EQ(owner.line->written, QList<QByteArray>{"P0\r"});
}

TEST_F(PollSessionTest, ARouteTakesTheReplyOfItsRequestAndOnlyOfItsGeneration)
{
    owner.session.start();
    QStringList routed;
    owner.session.send("Q?\r", true, [&](const QString& reply) { routed << reply; });
    owner.answer("answer\r\n");
    EXPECT_EQ(routed, QStringList{"answer"});
    EXPECT_TRUE(owner.parsed.isEmpty());
    // A request whose generation ended never receives a late reply.
    owner.session.send("Q?\r", true, [&](const QString& reply) { routed << reply; });
    owner.session.endInFlight();
    owner.answer("late\r\n");
    EXPECT_EQ(routed, QStringList{"answer"});
}

TEST_F(PollSessionTest, ResendRepeatsTheLastRequestWhoeverSentIt)
{
    owner.session.start();
    QStringList routed;
    owner.session.send("Q?\r", true, [&](const QString& reply) { routed << reply; });
    owner.session.resend();
    EXPECT_EQ(owner.line->written.mid(1), (QList<QByteArray>{"Q?\r", "Q?\r"}));
    owner.answer("again\r\n");
    EXPECT_EQ(routed, QStringList{"again"});
}

TEST_F(PollSessionTest, ThePollTimerCanRunOnlyWhileARequestAwaitsItsAnswer)
{
    owner.session.settings().cycle.options.timerWhileAwaiting = true;
    owner.session.start();
    owner.polling = false;
    owner.session.send("SET 1\r", false);
    EXPECT_FALSE(owner.polling);
    bool pollingWhenRouted = true;
    owner.session.send("Q?\r", true, [&](const QString&) { pollingWhenRouted = owner.polling; });
    EXPECT_TRUE(owner.polling);
    owner.answer("answer\r\n");
    // Stopped before the handler runs, which may send the next request and start it again.
    EXPECT_FALSE(pollingWhenRouted);
    EXPECT_FALSE(owner.polling);
    // Without the option a request leaves the timer as it was.
    owner.session.settings().cycle.options.timerWhileAwaiting = false;
    owner.session.send("Q?\r", true);
    EXPECT_FALSE(owner.polling);
}

TEST_F(PollSessionTest, ACommandSentStartsAReaderThatRestsBetweenRequestsWhenAsked)
{
    owner.session.settings().terminator = "\r\n";
    owner.session.start();
    // A reader that rests between requests: what goes out starts it, answered or not.
    owner.session.settings().cycle.options.sendStartsPollTimer = true;
    owner.polling = false;
    EXPECT_TRUE(owner.session.sendText(QStringLiteral("SET SEN 2"), false));
    EXPECT_TRUE(owner.polling);
    EXPECT_EQ(owner.line->written.last(), QByteArray("SET SEN 2\r\n"));
    // A command awaits nothing and ends no request: P0, asked at the start, is still awaited,
    // and still the request its answer is checked against.
    EXPECT_EQ(owner.session.lastRequest(), QByteArray("P0\r"));
    EXPECT_TRUE(owner.session.awaitingReply());
    // The last command is replayed as it went out.
    owner.session.sendText(QStringLiteral("GET DATA"));
    owner.session.resend();
    EXPECT_EQ(owner.line->written.mid(owner.line->written.size() - 2),
              (QList<QByteArray>{"GET DATA\r\n", "GET DATA\r\n"}));
    // Without the option the timer is the cycle's alone; nothing goes out once stopped.
    owner.session.settings().cycle.options.sendStartsPollTimer = false;
    owner.polling = false;
    owner.session.sendText(QStringLiteral("GET DATA"));
    EXPECT_FALSE(owner.polling);
    owner.session.stop();
    EXPECT_FALSE(owner.session.sendText(QStringLiteral("GET CONFIG")));
    EXPECT_EQ(owner.session.lastRequestText(), QStringLiteral("GET DATA"));
}

TEST_F(PollSessionTest, AChainSendsWaitsAndRoutesOnTheProgramClock)
{
    owner.session.start();
    const qint64 before = Clock::monotonicMs();
    QStringList routed;
    const CommandChain::Ran done = CommandChain()
                          .send(QStringLiteral("REMOTE"))
                          .wait(500)
                          .request(QStringLiteral("*IDN?"), [&](const QString& r) { routed << r; })
                          .run(owner.session);
    EXPECT_EQ(done, CommandChain::Ran::Whole);
    EXPECT_EQ(Clock::monotonicMs() - before, 500);
    EXPECT_EQ(owner.line->written.mid(1), (QList<QByteArray>{"REMOTE\r", "*IDN?\r"}));
    owner.answer("MAKER,1\r\n");
    EXPECT_EQ(routed, QStringList{"MAKER,1"});
}

TEST_F(PollSessionTest, ARestartDuringAPumpedWaitEndsTheChain)
{
    owner.session.start();
    bool restarted = false;
    setManualWaitHook([&] {
        if (!restarted) {
            restarted = true;
            owner.session.start();
        }
    });
    const CommandChain::Ran done = CommandChain().send("A").pump(1000).send("B").run(owner.session);
    EXPECT_EQ(done, CommandChain::Ran::Ended);
    EXPECT_FALSE(owner.line->written.contains("B\r"));
}

TEST_F(PollSessionTest, ASessionGoneDuringAPumpedWaitEndsTheChain)
{
    auto doomed = std::make_unique<Owner>();
    doomed->session.start();
    const PollSession::Guard guard = doomed->session.guard();
    setManualWaitHook([&] { doomed.reset(); });
    PollSession& session = doomed->session;
    const CommandChain::Ran done = CommandChain().pump(100).send("B").run(session);
    EXPECT_EQ(done, CommandChain::Ran::Ended);
    EXPECT_FALSE(guard.valid());
}

TEST_F(PollSessionTest, TheRestartLineIsTheWindowsOwn)
{
    owner.session.settings().cycle.watchdog = {.ms = 5000, .action = TimeoutAction::Resend,
                                         .restartLine = QStringLiteral("Interface re-started  ")};
    owner.session.start();
    Clock::advanceMs(5001);
    owner.session.tick();
    Clock::advanceMs(2000);
    owner.session.tick();
    EXPECT_EQ(owner.logLines, (QStringList{"P0", "Interface re-started  10:00:05", "P0"}));
}

TEST_F(PollSessionTest, ASetpointInPlaceOfAReadTakesItsOwnAnswerThenSendsThePutOffRead)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::InPlaceOfRead};
    owner.session.start();
    owner.session.setpointRequested();
    owner.answer("10.0\r\n");
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "S25\r"}));
    owner.answer("OK\r\n");
    EXPECT_EQ(owner.answers, QStringList{"OK"});
    EXPECT_EQ(owner.line->written.last(), "P1\r");
    owner.answer("20.0\r\n");
    EXPECT_EQ(owner.parsed, (QStringList{"0:10.0", "1:20.0"}));
}

TEST_F(PollSessionTest, ASetpointSentAsASequenceWaitsBetweenItsWrites)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Immediate};
    owner.sequence = true;
    owner.session.start();
    const qint64 before = Clock::monotonicMs();
    owner.session.setpointRequested();
    EXPECT_EQ(Clock::monotonicMs() - before, 200);
    EXPECT_EQ(owner.line->written.mid(1), (QList<QByteArray>{"O1\r", "S25\r", "S25\r"}));
}

TEST_F(PollSessionTest, APauseAfterEachReplyEndsWithTheGenerationThatBeganIt)
{
    owner.session.settings().cycle.options.pauseAfterReplyMs = 500;
    owner.session.start();
    const qint64 before = Clock::monotonicMs();
    owner.answer("10.0\r\n");
    EXPECT_EQ(Clock::monotonicMs() - before, 500);
    EXPECT_EQ(owner.line->written.last(), "P1\r");
    // Restarted during the pause: the next command is the restart's, never the old cycle's.
    setManualWaitHook([&] { owner.session.start(); });
    owner.answer("20.0\r\n");
    setManualWaitHook({});
    EXPECT_EQ(owner.line->written.mid(2), QList<QByteArray>{"P0\r"});
}

TEST_F(PollSessionTest, APumpedWaitEndsSoonAfterACloseBeganANewGeneration)
{
    owner.session.start();
    const qint64 before = Clock::monotonicMs();
    EXPECT_TRUE(owner.session.pump(500));
    EXPECT_GE(Clock::monotonicMs() - before, 500);
    int slices = 0;
    setManualWaitHook([&] {
        if (++slices == 2)
            owner.session.stop();
    });
    const qint64 closing = Clock::monotonicMs();
    EXPECT_FALSE(owner.session.pump(2000));
    EXPECT_LE(Clock::monotonicMs() - closing, 200);
}

TEST_F(PollSessionTest, AChainWritesAStartSequenceThatIsNeitherLoggedNorAnswered)
{
    owner.session.start();
    const qint64 before = Clock::monotonicMs();
    EXPECT_EQ(CommandChain().write("Vent\r").wait(100).write("Control\r").run(owner.session), CommandChain::Ran::Whole);
    EXPECT_EQ(Clock::monotonicMs() - before, 100);
    EXPECT_EQ(owner.line->written.mid(1), (QList<QByteArray>{"Vent\r", "Control\r"}));
    EXPECT_EQ(owner.logLines, QStringList{"P0"});
    // The poll before it is still the request awaiting its answer.
    owner.answer("10.0\r\n");
    EXPECT_EQ(owner.parsed, QStringList{"0:10.0"});
}

TEST_F(PollSessionTest, SilenceOnASharedLineMarksMissingOnlyTheRowsOfTheAddressThatFellSilent)
{
    SharedLineOwner o;
    o.session.start();
    o.answer("10.0\r\n");
    EXPECT_EQ(o.line->written.last(), "P1\r");
    // Address 2 falls silent: its row reads missing, address 1 keeps its readings and is asked next.
    o.fallSilent();
    EXPECT_EQ(o.rows, (QMap<int, QString>{{1, "10.0"}, {2, "10.0"}, {3, "-1000"}}));
    EXPECT_EQ(o.line->written.last(), "P0\r");
    o.answer("11.0\r\n");
    o.answer("21.0\r\n");
    EXPECT_EQ(o.rows, (QMap<int, QString>{{1, "11.0"}, {2, "11.0"}, {3, "21.0"}}));
    // Then address 1: its two rows, not address 2's.
    o.fallSilent();
    EXPECT_EQ(o.rows, (QMap<int, QString>{{1, "-1000"}, {2, "-1000"}, {3, "21.0"}}));
    EXPECT_EQ(o.rowsMissing, 0);
}

TEST_F(PollSessionTest, TheSilentAddressIsThatOfTheRequestAwaitedWhoeverSentIt)
{
    using Rows = QMap<int, QString>;
    const Rows address1Missing{{1, "-1000"}, {2, "-1000"}, {3, "20.0"}};
    const Rows everyRowMissing{{1, "-1000"}, {2, "-1000"}, {3, "-1000"}};
    struct Case {
        const char* sent;
        std::function<void(PollSession&)> send;
        Rows rows;
    } cases[] = {
        {"sendTo", [](PollSession& s) { s.sendTo(1, "Q\r"); }, address1Missing},
        {"chain", [](PollSession& s) { CommandChain().requestAt(1, QStringLiteral("Q")).run(s); }, address1Missing},
        // A resend goes to the address the request went to, so its silence is that address's too.
        {"resent", [](PollSession& s) { s.sendTo(1, "Q\r"); s.resend(); }, address1Missing},
        // A request to no address in particular leaves the window to say what fell silent.
        {"no address", [](PollSession& s) { s.send("Q\r"); }, everyRowMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        SharedLineOwner o;
        o.session.settings().cycle.watchdog.action = TimeoutAction::None;
        o.session.start();
        o.answer("10.0\r\n");
        o.answer("20.0\r\n");
        c.send(o.session);
        o.session.settings().cycle.watchdog.action = TimeoutAction::ResendRequest;
        o.fallSilent();
        EXPECT_EQ(o.rows, c.rows);
        EXPECT_EQ(o.line->written.last(), "Q\r");
        EXPECT_EQ(o.session.lastAddress(), c.rows == address1Missing ? std::optional<int>(1) : std::nullopt);
    }
}

TEST_F(PollSessionTest, ATextGoesOutWithTheTerminatorAndIsRememberedAsTheLastRequest)
{
    owner.session.start();
    QStringList routed;
    EXPECT_TRUE(owner.session.sendText(QStringLiteral("MEAS:TEMP1? 5°C"), true,
                                       [&](const QString& reply) { routed << reply; }));
    EXPECT_EQ(owner.line->written.last(), QByteArray("MEAS:TEMP1? 5\xb0" "C\r"));
    EXPECT_EQ(owner.session.lastRequestText(), QStringLiteral("MEAS:TEMP1? 5°C"));
    owner.answer("21.5\r\n");
    EXPECT_EQ(routed, QStringList{"21.5"});
    // A text that expects no reply is no request: the request before it stays the last; so
    // does it when a request can't go out.
    EXPECT_TRUE(owner.session.sendText(QStringLiteral("REM"), false));
    EXPECT_EQ(owner.session.lastRequestText(), QStringLiteral("MEAS:TEMP1? 5°C"));
    owner.session.stop();
    EXPECT_FALSE(owner.session.sendText(QStringLiteral("LOST")));
    EXPECT_EQ(owner.session.lastRequestText(), QStringLiteral("MEAS:TEMP1? 5°C"));
}

TEST_F(PollSessionTest, AChainReadsALineAtThePortOutsideThePoll)
{
    owner.session.start();
    // The answer comes during the wait; its tail only after a few more milliseconds.
    owner.line->answer = [](const QByteArray& written) {
        return written == "PROB:NAME1?\r" ? QByteArray("PRT A") : QByteArray();
    };
    int slices = 0;
    setManualWaitHook([&] {
        if (++slices == 4)
            owner.line->incoming += "1\rnext\r";
    });
    QStringList lines;
    const CommandChain::Ran done = CommandChain()
                          .purgeInput()
                          .writeText(QStringLiteral("PROB:NAME1?"))
                          .wait(200)
                          .readLine(100, [&](const QString& line) { lines << line; })
                          .run(owner.session);
    EXPECT_EQ(done, CommandChain::Ran::Whole);
    EXPECT_EQ(lines, QStringList{"PRT A1"});
    // Written as it is, neither logged nor awaited, and the line after it left at the port.
    EXPECT_EQ(owner.line->written.last(), QByteArray("PROB:NAME1?\r"));
    EXPECT_EQ(owner.logLines, QStringList{"P0"});
    EXPECT_EQ(owner.line->incoming, QByteArray("next\r"));

    // A line that never ends is what came within the grace.
    owner.line->incoming = "PART";
    const qint64 before = Clock::monotonicMs();
    EXPECT_EQ(owner.session.readLine(50), QByteArray("PART"));
    EXPECT_EQ(Clock::monotonicMs() - before, 50);
}

// ---------------------------------------------------------------- the reply-matching defaults
// A window that sets no option of its own: its answers are not checked against any form.

TEST_F(PollSessionTest, AnAnswerAfterATimeOutIsDroppedAndTheNextRequestWaitsForIt)
{
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::MoveOn};
    owner.session.start();
    Clock::advanceMs(10001);
    owner.session.tick();
    // P0 was given up on, but its answer may still come: P1 is not sent yet.
    EXPECT_EQ(owner.line->written, QList<QByteArray>{"P0\r"});
    Clock::advanceMs(1500);
    owner.answer("10.0\r\n");
    EXPECT_TRUE(owner.parsed.isEmpty());
    EXPECT_TRUE(owner.logLines.contains("10.0")) << owner.logLines.join('|').toStdString();
    // A tick that finds nothing more: the answer is in, P1 goes out and gets its own.
    owner.session.tick();
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P1\r"}));
    owner.answer("20.0\r\n");
    EXPECT_EQ(owner.parsed, QStringList{"1:20.0"});

    // An instrument that stays silent is asked again once its answer can no longer come.
    Clock::advanceMs(10001);
    owner.session.tick();
    const qint64 holdMs = owner.session.lateAnswerHoldMs();
    EXPECT_GE(holdMs, 10001 + 2000);
    Clock::advanceMs(holdMs - 1);
    owner.session.tick();
    EXPECT_EQ(owner.line->written.size(), 3);
    Clock::advanceMs(1);
    owner.session.tick();
    EXPECT_EQ(owner.line->written.size(), 4);
}

// An echo of the request and a noise line answer nothing: the answer given up on is still
// owed in full, so when it comes it is taken as P0's, never as the answer to P1.
TEST_F(PollSessionTest, AnEchoOrNoiseDuringARequestLeavesItsLateAnswerOwed)
{
    owner.isReading = [](const QString& reply) {
        bool number = false;
        reply.toDouble(&number);
        return number;
    };
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::MoveOn};
    owner.session.start();
    Clock::advanceMs(100);
    owner.answer("P0\r\n");
    owner.answer("#?~\r\n");
    EXPECT_TRUE(owner.parsed.isEmpty());
    Clock::advanceMs(10001);
    owner.session.tick();
    EXPECT_TRUE(owner.session.holdingForLateAnswer());
    EXPECT_EQ(owner.line->written, QList<QByteArray>{"P0\r"});
    Clock::advanceMs(owner.session.lateAnswerHoldMs() / 2);
    owner.session.tick();
    owner.answer("10.0\r\n");
    EXPECT_TRUE(owner.parsed.isEmpty());
    owner.session.tick();
    ASSERT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P1\r"}));
    owner.answer("20.0\r\n");
    EXPECT_EQ(owner.parsed, QStringList{"1:20.0"});
}

TEST_F(PollSessionTest, EveryWayOfAskingWaitsForTheAnswerGivenUpOn)
{
    struct Case {
        const char* name;
        TimeoutAction action;
        std::function<void(Owner&)> restart;
        QByteArray sent;
    } cases[] = {
        {"start", TimeoutAction::Restart, {}, "P0\r"},
        {"request", TimeoutAction::Own, [](Owner& o) { o.session.send("Q?\r"); }, "Q?\r"},
        {"chain", TimeoutAction::Own, [](Owner& o) { CommandChain().send("U").request("Q?").run(o.session); }, "U\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner o;
        o.session.settings().cycle.watchdog = {.ms = 10000, .action = c.action};
        o.session.start();
        Clock::advanceMs(10001);
        o.session.tick();
        if (c.restart)
            c.restart(o);
        EXPECT_EQ(o.line->written, QList<QByteArray>{"P0\r"});
        o.answer("10.0\r\n");
        o.session.tick();
        EXPECT_EQ(o.line->written.value(1), c.sent);
        EXPECT_TRUE(o.parsed.isEmpty());
    }
}

// A slow instrument is not a silent one: the question given up on and asked again takes
// whichever answer comes first; another question waits for the second.
TEST_F(PollSessionTest, TheSameQuestionAskedAgainTakesTheFirstAnswerThatComes)
{
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Resend};
    owner.session.start();
    Clock::advanceMs(10001);
    owner.session.tick();
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P0\r"}));
    owner.answer("10.0\r\n");
    EXPECT_EQ(owner.parsed, QStringList{"0:10.0"});
    // P1 is another question: it goes out once the second answer has come and gone.
    owner.session.tick();
    EXPECT_EQ(owner.line->written.size(), 2);
    owner.answer("10.1\r\n");
    EXPECT_EQ(owner.parsed, QStringList{"0:10.0"});
    owner.session.tick();
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P0\r", "P1\r"}));
    owner.answer("20.0\r\n");
    EXPECT_EQ(owner.parsed, (QStringList{"0:10.0", "1:20.0"}));
}

TEST_F(PollSessionTest, AStartWhileAnAnswerIsOnItsWayBeginsWithNothingOfTheOldCycle)
{
    owner.session.start();
    owner.answer("10.0\r\n");
    // P1 is on its way when Start is pressed again.
    owner.session.start();
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P1\r"}));
    owner.answer("20.0\r\n");
    owner.session.tick();
    EXPECT_EQ(owner.line->written.last(), "P0\r");
    owner.answer("11.0\r\n");
    EXPECT_EQ(owner.parsed, (QStringList{"0:10.0", "0:11.0"}));
    // A Start once nothing more can come begins at once.
    owner.session.stop();
    Clock::advanceMs(2001);
    const qsizetype sent = owner.line->written.size();
    owner.session.start();
    EXPECT_EQ(owner.line->written.size(), sent + 1);
    EXPECT_EQ(owner.line->written.last(), "P0\r");
}

// A line whose instrument answers a moment after the port was last looked at.
class SlowLine : public MemoryLine {
public:
    int bytesWaiting() const override
    {
        if (!later.isEmpty() && ++looks >= 5)
            const_cast<SlowLine*>(this)->incoming += std::exchange(later, QByteArray());
        return MemoryLine::bytesWaiting();
    }
    mutable QByteArray later;
    mutable int looks = 0;
};

TEST_F(PollSessionTest, TheAnswerToACommandThatAwaitsNoneIsConsumedBeforeTheNextRequest)
{
    auto slow = std::make_unique<SlowLine>();
    SlowLine* line = slow.get();
    owner.line = line;
    owner.session.useConnection(std::move(slow));
    owner.session.start();
    QStringList routed;
    auto route = [&](const QString& reply) { routed << reply; };
    owner.session.send("Q?\r", true, route);
    owner.answer("1.0\r\n");
    // An instrument not seen to answer such commands costs the request a short wait only,
    // and owes no acknowledgement: what comes is the answer.
    QElapsedTimer waited;
    waited.start();
    owner.session.send("UNIT F\r", false);
    owner.session.send("Q?\r", true, route);
    EXPECT_LT(waited.elapsed(), 2000);
    owner.answer("70.7\r\n");
    EXPECT_EQ(routed, (QStringList{"1.0", "70.7"}));
    // Acknowledged before the next request goes out, or while the request waits to go.
    owner.session.send("UNIT C\r", false);
    owner.answer("OK\r\n");
    owner.session.send("REM\r", false);
    line->later = "OK\r\n";
    owner.session.send("Q?\r", true, route);
    EXPECT_TRUE(line->later.isEmpty());
    owner.answer("21.5\r\n");
    EXPECT_EQ(routed, (QStringList{"1.0", "70.7", "21.5"}));
    EXPECT_TRUE(owner.parsed.isEmpty());
    EXPECT_EQ(owner.logLines.count("OK"), 2) << owner.logLines.join('|').toStdString();
}

// An instrument seen to acknowledge its commands acknowledges the next one too, in a form the
// window does not know: the first line after the request that follows the command is that
// acknowledgement, whatever it says and however late it comes (before a Start or after),
// and the line after it is the answer. One never seen to acknowledge owes none.
TEST_F(PollSessionTest, ALateAcknowledgementOfUnknownFormIsOneLineOwedWhateverItSays)
{
    struct Case {
        const char* acknowledgement;
        qint64 lateMs;
        bool withTheAnswer;   // read at one tick with the answer
        bool startBetween;    // a Start after the instrument was seen to acknowledge
    };
    const Case cases[] = {
        {"OK", 300, false, false},   {"OK", 3000, false, false}, {"OK", 300, true, false},
        {"0", 300, false, false},    {"+20.0", 3000, true, false}, {"OK", 3000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acknowledgement) + " " + std::to_string(c.lateMs) + (c.withTheAnswer ? " with" : "")
                     + (c.startBetween ? " start" : ""));
        Owner o;
        o.session.start();
        QStringList routed;
        auto route = [&](const QString& reply) { routed << reply; };
        o.session.send("Q?\r", true, route);
        o.answer("1.0\r\n");
        // Seen to acknowledge a command before the request after it.
        o.session.send("REM\r", false);
        o.answer(QByteArray(c.acknowledgement) + "\r\n");
        if (c.startBetween) {
            o.session.start();
            o.answer("5.0\r\n");
        }
        o.session.send("UNIT C\r", false);
        o.session.send("Q?\r", true, route);
        Clock::advanceMs(c.lateMs);
        const QByteArray acknowledgement = QByteArray(c.acknowledgement) + "\r\n";
        if (c.withTheAnswer) {
            o.answer(acknowledgement + "21.5\r\n");
        } else {
            o.answer(acknowledgement);
            EXPECT_EQ(routed, QStringList{"1.0"});
            o.answer("21.5\r\n");
        }
        EXPECT_EQ(routed, (QStringList{"1.0", "21.5"}));
        EXPECT_EQ(o.parsed, c.startBetween ? QStringList{"0:5.0"} : QStringList());
        EXPECT_EQ(o.logLines.count(c.acknowledgement), 2) << o.logLines.join('|').toStdString();
    }
    // Never seen to acknowledge: the first line is the answer, whatever a check would let pass.
    owner.session.start();
    QStringList routed;
    owner.session.send("UNIT C\r", false);
    owner.session.send("Q?\r", true, [&](const QString& reply) { routed << reply; });
    Clock::advanceMs(300);
    owner.answer("0\r\n");
    EXPECT_EQ(routed, QStringList{"0"});
}

// ---------------------------------------------------------------- exchanges and what is owed
// Each question is kept whole from the moment it goes out: its answer is taken only by its
// own check, whenever it comes, and nothing asked after it waits on flags of its own.

// A reply cut in two by a give-up is read whole, never as its tail: the same question asked
// again takes it, another question waits behind it.
TEST_F(PollSessionTest, AReplyCutByAGiveUpIsReadWholeNeverAsItsTail)
{
    for (const TimeoutAction action : {TimeoutAction::Resend, TimeoutAction::MoveOn}) {
        SCOPED_TRACE(int(action));
        Owner o;
        o.session.settings().cycle.watchdog = {.ms = 10000, .action = action};
        o.session.start();
        o.answer("+12.");
        Clock::advanceMs(10001);
        o.session.tick();
        o.answer("345\r\n");
        if (action == TimeoutAction::Resend) {
            EXPECT_EQ(o.parsed, QStringList{"0:+12.345"});
        } else {
            // The answer to the question given up on is dropped whole; P1 gets its own.
            EXPECT_TRUE(o.parsed.isEmpty());
            EXPECT_EQ(o.line->written, (QList<QByteArray>{"P0\r", "P1\r"}));
            o.answer("20.0\r\n");
            EXPECT_EQ(o.parsed, QStringList{"1:20.0"});
        }
    }
}

// What comes after a give-up, before the answer owed, is that answer's head only if a line
// of text could begin so. A stray byte beyond ASCII begins none: it is noise: it holds the next question
// back no longer than the answer owed does, and that answer, if it still comes, is read
// clean. A head that could begin the answer is owed its tail after a pause as long as the
// window waits, and is read whole with it.
TEST_F(PollSessionTest, AStrayByteAfterAGiveUpHoldsNothingBackWhileAHeadIsOwedItsTail)
{
    struct Case {
        const char* name;
        QByteArray first;   // what comes a second before the answer owed is given up on
        QByteArray rest;    // what comes after it; empty: nothing
        bool head;          // whether `first` could begin the answer
        const char* late;   // the answer read, whole, to the question given up on
    };
    const Case cases[] = {
        {"a stray 0xFF, then nothing", "\xFF", "", false, nullptr},
        {"a stray 0xFF, then the answer", "\xFF", "12.345\r\n", false, "12.345"},
        {"another byte beyond ASCII, then the answer", "\x80", "12.345\r\n", false, "12.345"},
        {"the head of the answer, then its tail", "+12.", "345\r\n", true, "+12.345"},
        {"a blank that may begin the answer, then the rest", " ", "12.345\r\n", true, " 12.345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner o;
        const qint64 holdMs = giveUpTheFirstRequest(o);
        ASSERT_EQ(o.line->written, QList<QByteArray>{"P0\r"});
        ASSERT_GT(holdMs, 1000);
        Clock::advanceMs(holdMs - 1000);
        o.answer(c.first);
        if (!c.head) {
            EXPECT_LE(o.session.lateAnswerHoldMs(), 1000);
            EXPECT_TRUE(o.logLines.contains(QString::fromLatin1(c.first))) << "the noise is logged as it came";
        } else {
            EXPECT_GE(o.session.lateAnswerHoldMs(), 10000);
            // Past the time the give-up owed: the tail still completes the head.
            Clock::advanceMs(5000);
            o.session.tick();
            EXPECT_EQ(o.line->written, QList<QByteArray>{"P0\r"});
        }
        if (c.rest.isEmpty()) {
            Clock::advanceMs(1000);
            o.session.tick();
        } else {
            o.answer(c.rest);
        }
        if (c.late) {
            EXPECT_TRUE(o.logLines.contains(QString::fromLatin1(c.late))) << o.logLines.join(" | ").toStdString();
        }
        EXPECT_EQ(o.line->written, (QList<QByteArray>{"P0\r", "P1\r"}));
        EXPECT_TRUE(o.parsed.isEmpty()) << o.parsed.join(" | ").toStdString();
    }
}

// A head held for its tail keeps what is owed owed only while it is held: once it has gone
// as what answers nothing (its tail made it no reading), the answer owed is owed as long as
// the give-up owed it, and the next question goes out then, not a whole wait after the head.
TEST_F(PollSessionTest, AHeadThatEndsAsNoAnswerHoldsTheNextQuestionNoLongerThanTheAnswerOwed)
{
    struct Case {
        const char* name;
        ReplyCompletion completion;
        QByteArray tail;   // what makes the head "+12." a reply that is no reading
    };
    const Case cases[] = {
        {"a line whose head came alone", ReplyCompletion::Line, "x\r\n"},
        {"what waits at a tick, held one tick for its tail", ReplyCompletion::WaitingAtTick, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner o;
        o.session.framing().setCompletion(c.completion);
        o.session.framing().setWholeAtTick([](const QByteArray& held) { return held.endsWith('\n'); });
        o.isReading = [](const QString& reply) {
            bool number = false;
            reply.trimmed().toDouble(&number);
            return number;
        };
        const qint64 holdMs = giveUpTheFirstRequest(o);
        ASSERT_EQ(o.line->written, QList<QByteArray>{"P0\r"});
        ASSERT_GT(holdMs, 2000);
        Clock::advanceMs(holdMs - 2000);
        o.answer("+12.");
        ASSERT_GE(o.session.lateAnswerHoldMs(), 10000) << "the head is owed its tail";
        Clock::advanceMs(500);
        o.answer(c.tail);
        EXPECT_TRUE(o.logLines.contains("+12.x")) << o.logLines.join(" | ").toStdString();
        EXPECT_LE(o.session.lateAnswerHoldMs(), 1500);
        Clock::advanceMs(1500);
        o.session.tick();
        EXPECT_EQ(o.line->written, (QList<QByteArray>{"P0\r", "P1\r"}));
        EXPECT_TRUE(o.parsed.isEmpty()) << o.parsed.join(" | ").toStdString();
    }
}

// Once one answer to a question asked again after a give-up has come, the other is owed as
// long as the give-up owed it: a lost answer costs a second wait, never a row.
TEST_F(PollSessionTest, OneLostReplyCostsNoMoreThanASecondWait)
{
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Resend};
    owner.session.settings().exchange.matching.lateAnswerMs = 18000;
    owner.session.start();
    Clock::advanceMs(100);
    owner.answer("10.0\r\n");   // 100 ms: how long this instrument takes
    Clock::advanceMs(100);
    owner.answer("20.0\r\n");
    ASSERT_EQ(owner.line->written.size(), 3);
    // The answer to P0 is lost; P0 is asked again, and answered.
    Clock::advanceMs(10001);
    owner.session.tick();
    ASSERT_EQ(owner.line->written.size(), 4);
    Clock::advanceMs(100);
    owner.answer("10.1\r\n");
    EXPECT_EQ(owner.parsed.last(), "0:10.1");
    // P1 waits only while the other copy's answer could still come: as long as the give-up
    // owed it, as long again as P0 was awaited and the late-answer time.
    ASSERT_TRUE(owner.session.holdingForLateAnswer());
    const qint64 holdMs = owner.session.lateAnswerHoldMs();
    EXPECT_GE(holdMs, 10001 + 18000 - 100);
    EXPECT_LE(holdMs, 10001 + 18000);
    Clock::advanceMs(holdMs - 1);
    owner.session.tick();
    EXPECT_EQ(owner.line->written.size(), 4);
    Clock::advanceMs(1);
    owner.session.tick();
    EXPECT_EQ(owner.line->written.size(), 5);
    EXPECT_EQ(owner.line->written.last(), "P1\r");
}

// An instrument seen to take 9 s loses an answer: the question waited out is asked again,
// and an answer that comes at once may be the lost copy's. The copy asked last stays owed as
// long as this instrument has been seen to take, so its answer is never the next question's.
TEST_F(PollSessionTest, TheCopyAskedLastStaysOwedAsLongAsThisInstrumentHasBeenSeenToTake)
{
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Restart};
    owner.session.settings().exchange.matching.lateAnswerMs = 3000;
    owner.session.start();
    Clock::advanceMs(9000);
    owner.answer("10.0\r\n");
    Clock::advanceMs(100);
    owner.answer("20.0\r\n");
    ASSERT_EQ(owner.line->written.size(), 3);
    // The answer to P0 is lost: given up on, owed, forgotten, and P0 asked again.
    for (int i = 0; i < 60 && owner.line->written.size() < 4; ++i) {
        Clock::advanceMs(500);
        owner.session.tick();
    }
    ASSERT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P1\r", "P0\r", "P0\r"}));
    const qint64 askedMs = Clock::monotonicMs();
    Clock::advanceMs(100);
    owner.answer("10.1\r\n");
    ASSERT_EQ(owner.parsed.last(), "0:10.1");
    while (Clock::monotonicMs() < askedMs + 9000) {
        Clock::advanceMs(500);
        owner.session.tick();
        ASSERT_EQ(owner.line->written.size(), 4) << Clock::monotonicMs() - askedMs;
    }
    // Its answer, as late as that, is its own; then P1 goes out.
    owner.answer("10.2\r\n");
    for (int i = 0; i < 20 && owner.line->written.size() < 5; ++i) {
        Clock::advanceMs(500);
        owner.session.tick();
    }
    EXPECT_EQ(owner.line->written.last(), "P1\r");
    EXPECT_FALSE(owner.parsed.contains("1:10.2"));
}

// A window whose every command purges the input first: the question asked again after a
// time-out takes the answer given up on, so the head of that answer, waiting at the port,
// is not purged and its tail is never read as an answer of its own.
TEST_F(PollSessionTest, AResendThatPurgesTheInputKeepsTheHeadOfTheAnswerItAdopts)
{
    for (const SendStyle style : {SendStyle{.purgeInputBefore = true}, SendStyle{.purgeBefore = true}}) {
        Owner o;
        o.session.settings().exchange.send = style;
        o.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Resend};
        o.session.start();
        o.line->incoming += "+12.";
        Clock::advanceMs(10001);
        o.session.tick();
        ASSERT_EQ(o.line->written, (QList<QByteArray>{"P0\r", "P0\r"}));
        o.answer("345\r\n");
        EXPECT_EQ(o.parsed, QStringList{"0:+12.345"});
    }
}

// A setpoint written while an answer given up on is still owed, its input purged after the
// write: the rest of that answer, come while the write settled, completes the head the
// framing holds and is taken as that answer; only the setpoint's own reply is dropped, and
// the next request's answer is read alone.
TEST_F(PollSessionTest, APurgeAfterASetpointKeepsTheRestOfAnAnswerOwed)
{
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Pending, .purgeInputAfter = true};
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::MoveOn};
    owner.session.start();
    owner.session.setpointRequested();
    owner.line->incoming += "+12.";
    owner.line->answer = [](const QByteArray& written) {
        return written.startsWith('S') ? QByteArray("345\r\nOK\r\n") : QByteArray();
    };
    Clock::advanceMs(10001);
    owner.session.tick();
    ASSERT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "S25\r", "P1\r"}));
    owner.line->answer = {};
    owner.answer("10.0\r\n");
    EXPECT_EQ(owner.parsed, QStringList{"1:10.0"});
    EXPECT_TRUE(owner.logLines.contains("+12.345")) << owner.logLines.join('|').toStdString();
    EXPECT_TRUE(owner.logLines.contains("OK")) << owner.logLines.join('|').toStdString();
}

// A restart of the cycle while another question waits for an answer given up on: the
// restarted cycle's first send waits in its turn and goes out, never lost.
TEST_F(PollSessionTest, ASendWaitingWhenItsGenerationEndsIsReplacedByTheNewCyclesOwn)
{
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::MoveOn};
    owner.session.settings().cycle.setpoint = {.kind = SetpointPolicy::Kind::Immediate, .restartCycleAfter = true};
    owner.session.start();
    owner.answer("10.0\r\n");
    Clock::advanceMs(10001);
    owner.session.tick();   // P1 given up on; P0 waits behind its answer
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "P1\r"}));
    owner.session.setpointRequested();
    EXPECT_EQ(owner.line->written.last(), "S25\r");
    Clock::advanceMs(owner.session.lateAnswerHoldMs());
    owner.session.tick();
    EXPECT_EQ(owner.line->written.last(), "P0\r");
    owner.answer("11.0\r\n");
    EXPECT_EQ(owner.parsed.last(), "0:11.0");
}

// A command sent while a request is awaited leaves that request its identity: the answer
// is checked against and handed to the request, and a resend repeats the request.
TEST_F(PollSessionTest, ACommandSentWhileARequestIsAwaitedLeavesTheRequestItsIdentity)
{
    owner.session.start();
    QStringList routed;
    owner.session.send("Q?\r", true, [&](const QString& reply) { routed << reply; });
    owner.session.send("UNIT C\r", false);
    EXPECT_EQ(owner.session.lastRequestText(), "Q?");
    owner.session.resend();
    EXPECT_EQ(owner.line->written.mid(1), (QList<QByteArray>{"Q?\r", "UNIT C\r", "Q?\r"}));
    owner.answer("1.5\r\n");
    EXPECT_EQ(routed, QStringList{"1.5"});
    EXPECT_TRUE(owner.parsed.isEmpty());
}

// A chain put off behind an answer owed says so, and what its caller does after it, in a
// call step, comes after its texts went out.
TEST_F(PollSessionTest, AChainPutOffBehindAnAnswerOwedSaysSoAndRunsInOrderLater)
{
    owner.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Own};
    owner.session.start();
    Clock::advanceMs(10001);
    owner.session.tick();
    qsizetype writtenAtCall = -1;
    const CommandChain::Ran ran = CommandChain()
                                      .send("U")
                                      .request("Q?")
                                      .call([&] { writtenAtCall = owner.line->written.size(); })
                                      .run(owner.session);
    EXPECT_EQ(ran, CommandChain::Ran::Deferred);
    EXPECT_EQ(writtenAtCall, -1);
    owner.answer("10.0\r\n");   // the answer given up on
    EXPECT_EQ(owner.line->written, (QList<QByteArray>{"P0\r", "U\r", "Q?\r"}));
    EXPECT_EQ(writtenAtCall, 3);
    EXPECT_EQ(CommandChain().send("V").run(owner.session), CommandChain::Ran::Whole);
}

// A window that files every answer in the row of what asked for it (the generic serial
// window) files one that comes after a time-out; one asked before a Start, a restart or a
// rebuilt channel list is never filed after it, however the window's restart ends the
// request awaited.
TEST_F(PollSessionTest, ALateRouteIsCalledAfterATimeOutButNeverAfterAStartRestartOrRebuild)
{
    struct Case {
        const char* name;
        std::function<void(Owner&)> end;
        bool filed;
    } cases[] = {
        {"time-out", [](Owner& o) { o.session.endInFlight(); }, true},
        {"start", [](Owner& o) { o.session.start(); }, false},
        {"restart", [](Owner& o) { o.session.restartUnattended([&o] { o.session.endInFlight(); }); }, false},
        {"rebuilt list", [](Owner& o) { o.session.endAllAsked(); }, false},
        {"close and start", [](Owner& o) { o.session.stop(); o.session.start(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner o;
        o.session.start();
        o.answer("10.0\r\n");
        QStringList filed;
        o.session.send("Q?\r", true, [&](const QString&) { filed << "in time"; },
                       [&](const QString& reply) { filed << reply; });
        c.end(o);
        // A time-out in between leaves the Start's end standing.
        o.session.endInFlight();
        o.answer("late\r\n");
        EXPECT_EQ(filed, c.filed ? QStringList{"late"} : QStringList{});
        EXPECT_TRUE(c.filed || o.logLines.contains("late")) << o.logLines.join('|').toStdString();
    }
}

// A chain's purge while an answer is owed: what waits is taken as that answer (its late
// route called), never cut; the chain's request then goes out at once, with nothing owed.
TEST_F(PollSessionTest, AChainsPurgeTakesAnAnswerOwedAsThatAnswer)
{
    owner.session.start();
    owner.answer("10.0\r\n");
    QStringList filed;
    owner.session.send("Q?\r", true, {}, [&](const QString& reply) { filed << reply; });
    owner.session.endInFlight();
    owner.line->incoming += "late\r\nnoise\r\n";
    const CommandChain::Ran ran = CommandChain().purgeInput().request("R?").run(owner.session);
    EXPECT_EQ(filed, QStringList{"late"});
    EXPECT_EQ(ran, CommandChain::Ran::Whole);
    EXPECT_EQ(owner.line->written.last(), "R?\r");
    EXPECT_TRUE(owner.line->incoming.isEmpty());
    EXPECT_TRUE(owner.logLines.contains("noise")) << owner.logLines.join('|').toStdString();
}

// An instrument that answers each copy of a request: a copy written ahead of it, a byte at
// a time, is answered before the request itself goes out.
class CopyAheadOwner : public Owner {
public:
    CopyAheadOwner()
    {
        line->answer = [](const QByteArray& written) { return written.endsWith('\r') ? QByteArray("10.0\r\n") : QByteArray(); };
    }
    int writePollCommand(const QByteArray& command) override { return session.writeWithCopiesAhead(command, 1, 0); }
};

TEST_F(PollSessionTest, ACopyWrittenAheadOfARequestKeepsItsAnswerWhateverTheSendStylePurges)
{
    for (const SendStyle style : {SendStyle{.purgeInputBefore = true}, SendStyle{.eachByte = true, .purgeBefore = true}}) {
        CopyAheadOwner o;
        o.session.settings().exchange.send = style;
        o.session.start();
        // Both copies went out whole, and the first one's answer waits beside the second's.
        EXPECT_EQ(o.line->written.join(), QByteArray("P0\rP0\r"));
        EXPECT_EQ(o.line->incoming, QByteArray("10.0\r\n10.0\r\n"));
        o.line->answer = {};
        o.session.tick();
        EXPECT_EQ(o.parsed, QStringList{"0:10.0"});
    }
}

// P0 asked again after a time-out, one of its answers in and the other still owed: a line
// the check of the step now standing lets pass, but the owed copy's refuses, answers
// nothing. It is no reading of that step, and the reader that waits for the copy still owed
// goes on; the next request gets its own answer.
TEST_F(PollSessionTest, ALineNoOwedAnswerTakesWithNothingInFlightIsNoReadingAndStopsNothing)
{
    struct StepFormOwner : Owner {
        bool replyFitsStep(int step, const QString& reply) const override
        {
            return reply.startsWith(QLatin1Char(step == 0 ? 'A' : 'B'));
        }
    } o;
    o.session.settings().cycle.watchdog = {.ms = 10000, .action = TimeoutAction::Resend};
    o.session.settings().cycle.options.timerWhileAwaiting = true;
    o.session.start();
    Clock::advanceMs(10001);
    o.session.tick();
    ASSERT_EQ(o.line->written, (QList<QByteArray>{"P0\r", "P0\r"}));
    o.answer("A10.0\r\n");
    ASSERT_EQ(o.parsed, QStringList{"0:A10.0"});
    o.answer("B99\r\n");
    EXPECT_EQ(o.parsed, QStringList{"0:A10.0"});
    EXPECT_TRUE(o.polling);
    o.answer("A10.1\r\n");
    o.session.tick();
    ASSERT_EQ(o.line->written, (QList<QByteArray>{"P0\r", "P0\r", "P1\r"}));
    o.answer("B20.0\r\n");
    EXPECT_EQ(o.parsed, (QStringList{"0:A10.0", "1:B20.0"}));
}

// A reply that nothing asked and nothing owes is no reading of the step that stands when it
// comes, whatever it looks like: logged and dropped. Only an exchange that declares its answer
// several lines long is handed the lines after the first: up to the line it knows for the
// last, or, without one, until something more goes out; given up on, they go to its late
// route with the first.
TEST_F(PollSessionTest, OnlyWhatAnExchangeDeclaresOfItsAnswerIsReadAfterItsFirstLine)
{
    const auto endLine = [](const QString& line) { return line == "END"; };
    struct Case {
        const char* name;
        bool severalLines;
        std::function<bool(const QString&)> lastLine;
        bool givenUp;
        QByteArray said;
        QStringList filed;
        QStringList lateFiled;
    } cases[] = {
        {"one line", false, {}, false, "A\r\nB\r\n", {"A"}, {}},
        {"lines up to the last", true, endLine, false, "A\r\nB\r\nEND\r\nC\r\n", {"A", "B", "END"}, {}},
        {"lines until the next send", true, {}, false, "A\r\nB\r\nC\r\n", {"A", "B", "C"}, {}},
        {"given up on", true, endLine, true, "A\r\nB\r\nEND\r\nC\r\n", {}, {"A", "B", "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner o;
        // Nothing more goes out by itself: what the instrument says is all it says to Q?.
        o.session.steps().setStepCount(1);
        o.session.start();
        o.answer("10.0\r\n");
        o.session.endInFlight();
        Clock::advanceMs(o.session.lateAnswerHoldMs() + 1);
        o.session.tick();
        o.parsed.clear();
        QStringList filed;
        QStringList lateFiled;
        ASSERT_TRUE(o.session.ask({.bytes = "Q?\r",
                                   .handler = [&](const QString& reply) { filed << reply; },
                                   .lateHandler = [&](const QString& reply) { lateFiled << reply; },
                                   .severalLines = c.severalLines,
                                   .lastLine = c.lastLine}));
        if (c.givenUp)
            o.session.endInFlight();
        o.answer(c.said);
        EXPECT_EQ(filed, c.filed);
        EXPECT_EQ(lateFiled, c.lateFiled);
        EXPECT_TRUE(o.parsed.isEmpty()) << o.parsed.join('|').toStdString();
        // What no exchange takes is in the log.
        const QString dropped = c.filed.size() + c.lateFiled.size() < 3 ? "B" : c.lastLine ? "C" : "";
        if (!dropped.isEmpty()) {
            EXPECT_TRUE(o.logLines.contains(dropped)) << o.logLines.join('|').toStdString();
        }
    }
}

// The lines of an answer without a last line of its own end with the next send: what comes
// after it answers that, never the question before. One that knows its last line is whole
// before the next answer begins, whatever went out meanwhile.
TEST_F(PollSessionTest, AnAnswerRunningUntilTheNextSendEndsWithItOneWithALastLineDoesNot)
{
    {
        Owner o;
        o.session.steps().setStepCount(1);
        o.session.start();
        o.answer("10.0\r\n");
        QStringList first;
        QStringList second;
        o.session.ask({.bytes = "Q?\r",
                       .handler = [&](const QString& reply) { first << reply; },
                       .severalLines = true,
                       .lastLine = [](const QString& line) { return line == "END"; }});
        o.answer("A\r\n");
        o.session.send("R?\r", true, [&](const QString& reply) { second << reply; });
        o.answer("B\r\nEND\r\nC\r\n");
        EXPECT_EQ(first, (QStringList{"A", "B", "END"}));
        EXPECT_EQ(second, QStringList{"C"});
    }

    owner.session.steps().setStepCount(1);
    owner.session.start();
    owner.answer("10.0\r\n");
    QStringList first;
    QStringList second;
    owner.session.ask({.bytes = "Q?\r", .handler = [&](const QString& reply) { first << reply; }, .severalLines = true});
    owner.answer("A\r\nB\r\n");
    owner.session.send("R?\r", true, [&](const QString& reply) { second << reply; });
    owner.answer("C\r\nD\r\n");
    EXPECT_EQ(first, (QStringList{"A", "B"}));
    EXPECT_EQ(second, QStringList{"C"});
    EXPECT_TRUE(owner.logLines.contains("D")) << owner.logLines.join('|').toStdString();
}
