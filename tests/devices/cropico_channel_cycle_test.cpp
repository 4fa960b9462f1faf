// The Cropico channel cycle on a session of its own: no window and no port, a channel
// list held by the test, an instrument that answers in memory as each command goes out,
// and the program's clock moved by hand and by the cycle's waits.

#include "devices/switchbox/cropico_channel_cycle.h"

#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "support/memory_line.h"
#include "support/quiet_session_owner.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using Measurement = CropicoChannelCycle::Measurement;

// An instrument with inputs A0, A2 and B0 bound to a cycle, as a window binds its own.
class Bench : public QuietSessionOwner, public CropicoChannelCycle::Window {
public:
    Bench()
    {
        log.setLines(std::make_unique<ListLines>(logLines));
        // Every line of a run kept, to count what was read.
        log.setLimit(TrafficLog::hardCap);
        auto memory = std::make_unique<MemoryLine>();
        line = memory.get();
        line->answer = [this](const QByteArray& written) { return answerTo(written.trimmed()); };
        session.useConnection(std::move(memory));
        session.settings().terminator = "\n";
        session.settings().cycle.watchdog = {.ms = 5000, .action = TimeoutAction::Own, .stampedBySends = false};
        session.framing().setLineFraming({.terminator = '\n', .notStored = QByteArray("\0 ", 2), .trimmedAtEnd = 2});
        // Ticks only when the test says so.
        measurementTimer.setEnabled(false);
        measurementTimer.setInterval(0);
    }

    // ---- the instrument
    QByteArray answerTo(const QByteArray& command)
    {
        if (command == "*IDN?")
            return "CROPICO,3001,12345,1.04\r\n";
        if (command.startsWith("MEASURE:CHANNEL? ")) {
            lastMeasured = command.mid(17);
            return measureAnswers ? lastMeasured + ",23.456\r\n" : QByteArray();
        }
        if (command == "FETCH:FRES?" || command == "FETCH:VOLT?")
            return lastMeasured + (command == "FETCH:FRES?" ? ",109.4325\r\n" : ",0.9382\r\n");
        if (command.startsWith("CONF:TEMP:"))
            return configurationAnswer;
        return acknowledging ? QByteArray("OK\r\n") : QByteArray();
    }

    // Half a second of program time: the measurement timer, a second after it was
    // started, then the reply reader while it runs.
    void step()
    {
        Clock::advanceMs(500);
        if (!measurementTimer.enabled())
            measurementAge = 0;
        else if ((measurementAge += 500) >= 1000) {
            measurementAge = 0;
            cycle.measurementDue();
        }
        if (polling)
            session.tick();
    }
    void runUntil(const std::function<bool()>& done, int maxSteps = 200)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
            step();
    }
    // The wait for an answer given up on runs out, and a tick sends what it held back.
    void waitOutLateAnswer()
    {
        ASSERT_TRUE(session.holdingForLateAnswer());
        Clock::advanceMs(session.lateAnswerHoldMs());
        session.tick();
    }
    QList<int> measuredChannels() const
    {
        QList<int> channels;
        for (const Measurement& m : measurements)
            if (m.isReading)
                channels << m.channel;
        return channels;
    }
    QByteArray written() const
    {
        QByteArray all;
        for (const QByteArray& bytes : line->written)
            all += bytes;
        return all;
    }

    // ---- the session's owner
    void parseReply(int, const QString& reply) override { cycle.unasked(reply); }
    bool byteRead(char) override { return cycle.readOn(); }
    int writePollCommand(const QByteArray& command) override
    {
        session.writeCommand(command);
        return 1;
    }
    void replyTimedOut() override { session.timedOut(); }
    QString connectionTarget() const override { return QStringLiteral("COM1"); }
    void prepareStart() override { measurementTimer.setEnabled(false); }
    void startCycle() override { cycle.begin(); }
    void restartAfterSilence() override { cycle.askAgainAfterSilence(); }
    void logCommand(const QByteArray& command) override { log.add(QString::fromLatin1(command.trimmed())); }
    void logReply(const QString& reply) override { dropped << reply; }
    void lateReplyDropped(const QByteArray& bytes) override { droppedLate << bytes; }
    TrafficLog& trafficLog() override { return log; }

    // ---- the window's bindings
    const QStringList& cycleChannels() const override { return names; }
    bool channelOn(int channel) const override { return on.value(channel); }
    QString channelConfiguration(int channel) const override
    {
        return thermocouple.value(channel) ? QStringLiteral("CONF:TEMP:TC J,INT,0") : QStringLiteral("CONF:TEMP:RTD Pt100,1,4,+I,0");
    }
    bool channelIsThermocouple(int channel) const override { return thermocouple.value(channel); }
    int channelUnits(int channel) const override { return units.value(channel); }
    void replyRead(const QString& reply) override { replies << reply; }
    void instrumentIdentified(const QString& reply) override { identified << reply; }
    void channelMeasured(const Measurement& measurement) override { measurements << measurement; }

    PollSession session{*this};
    TrafficLog log;
    QStringList logLines;
    Timer measurementTimer{nullptr, QStringLiteral("Timer2")};
    CropicoChannelCycle cycle{session, log, &measurementTimer, *this};
    MemoryLine* line = nullptr;
    int measurementAge = 0;

    QStringList names{"A0", "A2", "B0"};
    QList<bool> on{true, true, true};
    QList<int> units{0, 0, 0};
    QList<bool> thermocouple{false, false, false};
    bool acknowledging = false;
    bool measureAnswers = true;
    QByteArray configurationAnswer;
    QByteArray lastMeasured;

    QStringList replies;
    QStringList dropped;   // what the session read and dropped without handing it to the cycle
    QList<QByteArray> droppedLate;   // the answers to a request given up on
    QStringList identified;
    QList<Measurement> measurements;
};

class CropicoChannelCycleTest : public ProgramTest {
protected:
    void TearDown() override { setManualWaitHook({}); }
};

} // namespace

TEST_F(CropicoChannelCycleTest, TheChannelsThatAreOnAreMeasuredInTurnFromTheOneAfterTheFirst)
{
    struct Case {
        QList<bool> on;
        QList<int> order;
    } cases[] = {
        {{true, true, true}, {1, 2, 0, 1}},
        {{true, false, true}, {2, 0, 2, 0}},   // A2 off is skipped
        {{false, false, true}, {2, 2, 2}},     // one channel on: itself again
        {{false, false, false}, {0, 0, 0}},    // none on: A0 still
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.on = c.on;
        bench.session.start();
        bench.runUntil([&] { return bench.measurements.size() >= c.order.size(); });
        EXPECT_EQ(bench.measuredChannels(), c.order) << bench.logLines.join('|').toStdString();
        EXPECT_EQ(bench.identified, QStringList{"CROPICO,3001,12345,1.04"});
    }

    // One turn as it goes out: the channel chosen, configured, its units, its measurement.
    Bench bench;
    bench.session.start();
    bench.runUntil([&] { return !bench.measurements.isEmpty(); });
    const QByteArray turn = "System:Remote\r\n\n*IDN?\n\nCONF:CHAN A2\n\nCONF:TEMP:RTD Pt100,1,4,+I,0\n\n"
                            "SENSE:TEMP:UNIT C\n\nMEASURE:CHANNEL? A2\n\n";
    EXPECT_EQ(bench.written().left(turn.size()).toStdString(), turn.toStdString());
    const Measurement& m = bench.measurements.first();
    EXPECT_EQ(m.text, "23.456");
    EXPECT_EQ(m.value, "23.456");
}

TEST_F(CropicoChannelCycleTest, AProbeOutputChannelIsReadAgainAndOnlyThatIsItsReading)
{
    struct Case {
        bool thermocouple;
        QByteArray request;
        QString value;
    } cases[] = {
        {false, "FETCH:FRES?", "109.4325"},
        {true, "FETCH:VOLT?", "0.9382"},
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.on = {true, false, true};
        bench.units = {0, 0, 3};
        bench.thermocouple = {false, false, c.thermocouple};
        bench.session.start();
        bench.runUntil([&] { return bench.measurements.size() >= 2; });
        ASSERT_EQ(bench.measurements.size(), 2);
        EXPECT_FALSE(bench.measurements[0].isReading);
        EXPECT_FALSE(bench.measurements[0].probeOutput);
        EXPECT_TRUE(bench.measurements[1].isReading);
        EXPECT_TRUE(bench.measurements[1].probeOutput);
        EXPECT_EQ(bench.measurements[1].channel, 2);
        EXPECT_EQ(bench.measurements[1].value, c.value);
        // No units command for probe output; the probe request right after the measurement.
        const QByteArray configured = bench.channelConfiguration(2).toLatin1() + "\n\n";
        EXPECT_TRUE(bench.written().contains(configured + "MEASURE:CHANNEL? B0\n\n" + c.request + "\n\n"));
    }
}

TEST_F(CropicoChannelCycleTest, AnAnswerToAConfigurationIsNeverFiledAsAReading)
{
    // An acknowledging instrument, and one whose answer to a configuration looks like a reading.
    for (const QByteArray& answer : {QByteArray("OK\r\n"), QByteArray("B0,99.999\r\n")}) {
        Bench bench;
        bench.acknowledging = true;
        bench.configurationAnswer = answer;
        bench.units = {0, 0, 3};
        bench.session.start();
        bench.runUntil([&] { return bench.measuredChannels().size() >= 6; });
        ASSERT_EQ(bench.measuredChannels(), (QList<int>{1, 2, 0, 1, 2, 0}));
        for (const Measurement& m : bench.measurements)
            EXPECT_NE(m.value, "99.999");
        // Read as what it is once a turn, by the cycle or dropped by the session as the
        // acknowledgement of a command (both show in the log), and each measurement waited
        // for its own request.
        const QString read = QString::fromLatin1(answer.trimmed());
        EXPECT_GE(bench.logLines.count(read), 6) << bench.logLines.join('|').toStdString();
        EXPECT_EQ(bench.written().count("MEASURE:CHANNEL?"), 6);
    }
}

TEST_F(CropicoChannelCycleTest, AStartOrARebuiltListEndsTheStepInFlight)
{
    // A rebuilt channel list (the session's step ended) while the channel settles after
    // its selection: it is neither configured nor measured.
    {
        Bench bench;
        bench.session.start();
        bool rebuilt = false;
        setManualWaitHook([&] {
            if (!rebuilt && bench.line->written.last().startsWith("CONF:CHAN")) {
                rebuilt = true;
                bench.session.endCycleStep();
            }
        });
        bench.runUntil([&] { return rebuilt; });
        ASSERT_TRUE(rebuilt);
        EXPECT_TRUE(bench.line->written.last().startsWith("CONF:CHAN A2"));
        EXPECT_FALSE(bench.measurementTimer.enabled());
        setManualWaitHook({});
    }
    // A Start while the configuration settles: the units and the measurement of the old
    // step never go out, and the cycle begins again with the identification.
    {
        Bench bench;
        bench.session.start();
        bool restarted = false;
        setManualWaitHook([&] {
            if (!restarted && bench.line->written.last().startsWith("CONF:TEMP:")) {
                restarted = true;
                bench.line->written.clear();
                bench.session.start();
            }
        });
        bench.runUntil([&] { return restarted; });
        ASSERT_TRUE(restarted);
        setManualWaitHook({});
        // The configuration's answer may still come: the new cycle begins once it can not.
        EXPECT_TRUE(bench.written().isEmpty());
        bench.waitOutLateAnswer();
        EXPECT_EQ(bench.written().toStdString(), "System:Remote\r\n\n*IDN?\n\n");
        EXPECT_FALSE(bench.measurementTimer.enabled());
        bench.runUntil([&] { return !bench.measurements.isEmpty(); });
        EXPECT_EQ(bench.identified.size(), 2);
        EXPECT_EQ(bench.measuredChannels(), QList<int>{1});
    }
    // An answer that comes after its request's step ended answers nothing.
    {
        Bench bench;
        bench.measureAnswers = false;
        bench.session.start();
        bench.runUntil([&] { return bench.lastMeasured == "A2"; });
        bench.session.endCycleStep();
        bench.line->incoming += "A2,23.456\r\n";
        bench.session.tick();
        EXPECT_TRUE(bench.measurements.isEmpty());
        EXPECT_EQ(bench.droppedLate, QList<QByteArray>{"A2,23.456"});
    }
}

TEST_F(CropicoChannelCycleTest, SilenceAsksTheNextChannelAgainWithoutConfiguringIt)
{
    Bench bench;
    bench.measureAnswers = false;
    bench.units = {0, 0, 3};
    bench.session.start();
    bench.runUntil([&] { return bench.lastMeasured == "A2"; });
    bench.line->written.clear();
    Clock::advanceMs(5001);
    bench.session.tick();
    EXPECT_EQ(bench.logLines.filter("Restarted: ").size(), 1);
    // Asked again once the answer given up on can no longer come.
    EXPECT_TRUE(bench.written().isEmpty());
    bench.waitOutLateAnswer();
    // B0 is on probe output: its units are asked in Kelvin.
    EXPECT_EQ(bench.written().toStdString(), "SENSE:TEMP:UNIT K\n\nMEASURE:CHANNEL? B0\n\n");
    EXPECT_EQ(bench.cycle.channel(), 2);
    EXPECT_TRUE(bench.polling);
    EXPECT_EQ(bench.logLines.filter("Restarted: ").size(), 1);
}
