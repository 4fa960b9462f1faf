// The Dravenor block windows against the block simulator: protocol detection, both
// cycles, setpoints, silence and the faults of the line.

#include "devices/blocks/dravenor_bath_window.h"
#include "devices/blocks/dravenor_bath_window_s.h"
#include "devices/blocks/dravenor_black_body_window.h"
#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "engine_window_test.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "platform/port_names.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "sim/dravenor_block_simulator.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/wait_until.h"

#include <QRegularExpression>
#include <deque>
#include <gtest/gtest.h>

namespace {

using Protocol = DravenorBlockSimulator::Protocol;
using WriteAnswer = DravenorBlockSimulator::WriteAnswer;

class DravenorBlockWindowTest : public EngineWindowTest {
protected:
    void TearDown() override
    {
        EngineWindowTest::TearDown();
        LinkEnabled = false;
    }
    template <class Window>
    Window* placeOn(DravenorBlockSimulator& sim, const char* device, const char* port = "COM3")
    {
        auto* w = placeWindow<Window>(QString::fromLatin1(device), QString::fromLatin1(port), &sim);
        if (w)
            answerDuringWaits(sim, w);
        return w;
    }
    TDravenorBathWindow* tollin(DravenorBlockSimulator& sim) { return placeOn<TDravenorBathWindow>(sim, "Dravenor Tollin-Block"); }
    TDravenorBathWindowS* sarnel(DravenorBlockSimulator& sim, const char* port = "COM3")
    {
        return placeOn<TDravenorBathWindowS>(sim, "Dravenor Sarnel-Block", port);
    }
    // Modbus ticks until the condition holds (a few dozen at most).
    static bool modbusUntil(DravenorBlockWindow* w, const std::function<bool()>& done)
    {
        for (int i = 0; i < 120 && !done(); ++i)
            fire(w, w->ModbusTimer, 300);
        return done();
    }
    static QString cell(DravenorBlockWindow* w, int col, int row) { return w->StringGrid1->cells(col, row); }
};

// ---------------------------------------------------------------- detection

TEST_F(DravenorBlockWindowTest, DetectionTellsEachStepAndASilentBlockIsProbedAgainAtTheNextStart)
{
    DravenorBlockSimulator sim(Protocol::EiBisynch);
    TDravenorBathWindow* w = tollin(sim);
    ASSERT_NE(w, nullptr);
    w->Button9Click();
    EXPECT_EQ(w->protocol(), DetectedProtocol::EiBisynch);
    EXPECT_EQ(logLines(w).mid(0, 3), (QStringList{"=> Checking for BiSync",
                                                  QString::fromLatin1(EiBisynchInstrument::reply("SL", "25.00")),
                                                  "=> BiSync found - starting interface"}));
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Dravenor Block - Interface"));

    DravenorBlockSimulator modbusSim(Protocol::ModbusRtu);
    TDravenorBathWindowS* s = sarnel(modbusSim, "COM4");
    s->Button9Click();
    EXPECT_EQ(s->protocol(), DetectedProtocol::ModbusRtu);
    const QStringList lines = logLines(s);
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines.mid(0, 5), (QStringList{"=> Checking for BiSync", "=> BiSync not found - checking for Modbus",
                                            "Checking protocols", "=> MODBUS", "1"}));
    // The probe's answer byte by byte: unit 1, function 4, 4 bytes, 25.0 as a single, CRC.
    EXPECT_EQ(lines.mid(5, 5), (QStringList{"4", "4", "65", "200", "0"}));
    EXPECT_EQ(lines.at(13), QStringLiteral("=> Modbus found - starting interface"));
    EXPECT_EQ(*s->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));

    DravenorBlockSimulator silent(Protocol::None);
    TDravenorBlackBodyWindow* b = placeOn<TDravenorBlackBodyWindow>(silent, "Dravenor Black Body Source", "COM5");
    ASSERT_NE(b, nullptr);
    const qint64 before = Clock::monotonicMs();
    b->Button9Click();
    EXPECT_GE(Clock::monotonicMs() - before, 4000);
    EXPECT_LT(Clock::monotonicMs() - before, 5000);
    EXPECT_EQ(logLines(b).last(), QStringLiteral("=> Modbus not found - interface start failed"));
    EXPECT_EQ(b->protocol(), DetectedProtocol::Unknown);
    EXPECT_FALSE(b->BlockTimer->enabled());
    EXPECT_FALSE(b->ModbusTimer->enabled());

    silent.setProtocol(Protocol::ModbusRtu);
    b->Button9Click();
    EXPECT_EQ(logLines(b).count(QStringLiteral("=> Checking for BiSync")), 2);
    EXPECT_EQ(b->protocol(), DetectedProtocol::ModbusRtu);
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
}

TEST_F(DravenorBlockWindowTest, APortThatCannotBeOpenedIsReportedAndNotProbed)
{
    DravenorBlockSimulator sim;
    TDravenorBathWindow* w = tollin(sim);
    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/nonexistent/tty"));
    w->Button9Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{MessageTexts[14].current + "\n\nCOM3 (/nonexistent/tty): no such device"});
    // The log says it too, after what the start logged.
    const QStringList lines = logLines(w);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("=> Checking for BiSync"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("COM3 cannot be opened: /nonexistent/tty"))) << lines[1].toStdString();
    EXPECT_EQ(sim.received().size(), 0u);
}

// ---------------------------------------------------------------- EI-Bisynch

TEST_F(DravenorBlockWindowTest, TollinPollsProcessValueAndSetpointInTurn)
{
    DravenorBlockSimulator sim;
    sim.setController(30, 23.5);
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    cycle(w, 1);
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("2"));
    EXPECT_EQ(cell(w, 2, 2), QString());
    cycle(w, 1);
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("30.00"));
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("1"));
    cycle(w, 2);
    // After the probe: the process value first, then in turn.
    EXPECT_EQ(sim.polls().mid(1, 4), (QList<QByteArray>{"0011PV", "0011SL", "0011PV", "0011SL"}));
    EXPECT_TRUE(logLines(w).last().startsWith(QStringLiteral("SL30.00") + QString(12, QLatin1Char(' '))))
        << logLines(w).last().toStdString();

    // A reply whose check byte is wrong is no reply: it stores nothing and its poll's
    // answer is still awaited, so no other poll goes out beside it. (The reply to the poll
    // out when the block changes was sound.)
    ASSERT_TRUE(answered(sim, *w));
    sim.setController(31, 24.5);
    sim.setBadCheck(true);
    cycle(w, 3);
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("30.00"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));
    EXPECT_TRUE(log(w).contains(QStringLiteral("Check byte wrong, not stored: ")));
    const qsizetype polled = sim.polls().size();
    cycle(w, 1, 100);
    EXPECT_EQ(sim.polls().size(), polled);
    // Sound again: the watchdog's restart asks anew.
    sim.setBadCheck(false);
    for (int i = 0; i < 12 && cell(w, 1, 1) != QStringLiteral("31.00"); ++i)
        cycle(w, 1);
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("31.00"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("24.50"));
}

TEST_F(DravenorBlockWindowTest, EiBisynchSetpointsArePausedFramedAndAnswered)
{
    DravenorBlockSimulator sim;
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    cycle(w, 2);

    const qint64 before = Clock::monotonicMs();
    typeSetpointInDialog(w, QStringLiteral("25"));
    EXPECT_GE(Clock::monotonicMs() - before, 3000);
    ASSERT_TRUE(waitUntil([&] { return sim.writes().size() == 1; }));
    EXPECT_TRUE(sim.receivedText().contains(hex("04 30 30 31 31 02 53 4C 32 35 2E 30 30 03 35")));
    EXPECT_EQ(logLines(w).last(), QStringLiteral("Sending setpoint"));
    EXPECT_TRUE(w->sendingSetpoint());
    EXPECT_FALSE(w->BlockTimer->enabled());
    fire(w, w->Timer1);
    EXPECT_EQ(logLines(w).last(), QStringLiteral("<ACK>"));
    EXPECT_FALSE(w->sendingSetpoint());
    EXPECT_TRUE(w->BlockTimer->enabled());

    struct Case {
        const char* typed;
        QByteArray written;
        WriteAnswer answer;
        const char* logged;
    };
    const Case cases[] = {
        {"1050.7", "1050", WriteAnswer::Ack, "<ACK>"},
        {"-150", "-150.0", WriteAnswer::Nak, "<NAK>"},
        {"-99.5", "-99.50", WriteAnswer::None, "No reply from unit"},
        {"999.99", "999.99", WriteAnswer::Ack, "<ACK>"},
    };
    for (const Case& c : cases) {
        sim.setWriteAnswer(c.answer);
        typeSetpointInDialog(w, QString::fromLatin1(c.typed));
        ASSERT_TRUE(waitUntil([&] { return sim.writes().last() == c.written; })) << c.typed;
        fire(w, w->Timer1, c.answer == WriteAnswer::None ? 200 : 1500);
        EXPECT_EQ(logLines(w).last(), QString::fromLatin1(c.logged)) << c.typed;
        cycle(w, 1);
    }

    LocaleGuard comma(QLatin1Char(','));
    sim.setWriteAnswer(WriteAnswer::Ack);
    typeSetpointInDialog(w, QStringLiteral("25,5"));
    ASSERT_TRUE(waitUntil([&] { return sim.writes().last() == "25.50"; }));
    fire(w, w->Timer1);
    cycle(w, 2);
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("25,50"));

    // A text that is no number: reported, nothing written, polling goes on.
    const qsizetype writes = sim.writes().size();
    EXPECT_FALSE(typeSetpointInDialog(w, QStringLiteral("abc")));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{MessageTexts[27].current + QLatin1Char('\n') + w->caption()});
    EXPECT_EQ(sim.writes().size(), writes);
    EXPECT_FALSE(w->sendingSetpoint());
    EXPECT_TRUE(w->BlockTimer->enabled());
}

TEST_F(DravenorBlockWindowTest, ALateAcknowledgementDoesNotHoldUpTheNextReply)
{
    DravenorBlockSimulator sim;
    sim.setController(25, 23.5);
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    cycle(w, 2);
    sim.setWriteAnswer(WriteAnswer::LateAck);
    typeSetpointInDialog(w, QStringLiteral("40"));
    fire(w, w->Timer1, 200);
    EXPECT_EQ(logLines(w).last(), QStringLiteral("No reply from unit"));
    // The owed ACK comes in front of the next reply, which is still read at the first tick.
    for (int i = 0; i < 2; ++i)
        cycle(w, 1);
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("40.00"));
}

// The setpoint frame's answer is read through the window's session: a poll's reply that
// comes late, after the pause before the write, is the poll's (an answer owed), and the
// write's own ACK is still read as its answer.
TEST_F(DravenorBlockWindowTest, APollsLateReplyIsNeverTakenForTheSetpointsAcknowledgement)
{
    DravenorBlockSimulator sim;
    sim.setController(25, 23.5);
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    cycle(w, 2);
    ASSERT_TRUE(answered(sim, *w));
    // From the next poll on, the block answers only when the test lets it.
    sim.holdReplies(true);
    cycle(w, 1);
    ASSERT_TRUE(answered(sim, *w));
    const int heard = sim.requestsInAll();
    typeSetpointInDialog(w, QStringLiteral("40"));
    // The poll's reply comes now, and with it whatever the write was answered.
    QStringList verdicts;
    for (int i = 0; i < 20 && verdicts.isEmpty(); ++i) {
        // Heard before released, so what went out last is answered too.
        ASSERT_TRUE(answered(sim, *w));
        const qint64 sent = sim.bytesSentInAll() + sim.releaseRepliesBefore(sim.requestsInAll());
        ASSERT_TRUE(waitUntil([&] { return sim.bytesSentInAll() >= sent; }));
        ASSERT_TRUE(answered(sim, *w));
        if (!fire(w, w->Timer1, 0))
            break;
        verdicts = logLines(w).filter(QRegularExpression(QStringLiteral("^(<ACK>|<NAK>|No reply from unit)$")));
    }
    EXPECT_GT(sim.requestsInAll(), heard);
    EXPECT_EQ(verdicts, QStringList{QStringLiteral("<ACK>")}) << logLines(w).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sim.writes().size(), 1);
    // Heard before released here too: a poll the last tick sent and the block has not yet
    // taken off the line would keep its reply held for good.
    ASSERT_TRUE(answered(sim, *w));
    sim.releaseRepliesBefore(sim.requestsInAll());
    sim.holdReplies(false);
    for (int i = 0; i < 6 && cell(w, 1, 1) != QStringLiteral("40.00"); ++i)
        cycle(w, 1);
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("40.00"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));
}

TEST_F(DravenorBlockWindowTest, SarnelAsksRowByRowAndFilesTheIndicatorInRowThree)
{
    DravenorBlockSimulator sim;
    sim.setController(30, 23.5);
    sim.setIndicator(-40.25);
    TDravenorBathWindowS* w = sarnel(sim);
    w->Button9Click();
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("1"));
    cycle(w, 3);
    // After the probe.
    EXPECT_EQ(sim.polls().mid(1, 3), (QList<QByteArray>{"0011SL", "0011PV", "0022PV"}));
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("30.00"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("-40.25"));
    EXPECT_EQ(cell(w, 5, 3), QStringLiteral("TRUE"));

    // The indicator is filed by the row asked, whatever mnemonic it answers with; a value
    // that is no number is asked for again.
    sim.setBisynchText("0022", "PV", "----");
    cycle(w, 4);
    ASSERT_TRUE(waitUntil([&] { return sim.polls().size() >= 9; }));
    EXPECT_EQ(sim.polls().mid(4, 5), (QList<QByteArray>{"0011SL", "0011PV", "0022PV", "0022PV", "0022PV"}));
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("-40.25"));
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("3"));

    typeSetpointInDialog(w, QStringLiteral("-150"));
    ASSERT_TRUE(waitUntil([&] { return !sim.writes().isEmpty(); }));
    EXPECT_EQ(sim.writes().last(), QByteArray("-150.00"));
}

// The S model files a reply under the row it asked for: a reply naming another value (the
// late answer to the poll before) while the process value is asked is no answer to it, and
// the process value's own reply still fills its row. The Sarnel-Block and the black-body
// source read alike.
TEST_F(DravenorBlockWindowTest, TheSModelFilesNoReplyNamingAnotherValueUnderTheRowAsked)
{
    const std::pair<const char*, const char*> windows[] = {
        {"Dravenor Sarnel-Block", "COM3"},
        {"Dravenor Black Body Source", "COM4"},
    };
    for (const auto& [device, port] : windows) {
        SCOPED_TRACE(device);
        DravenorBlockSimulator sim;
        sim.setController(30, 23.5);
        sim.setIndicator(-40.25);
        auto* w = placeOn<DravenorBlockWindow>(sim, device, port);
        ASSERT_NE(w, nullptr);
        w->Button9Click();
        cycle(w, 3);
        ASSERT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));
        ASSERT_TRUE(answered(sim, *w));
        sim.holdReplies(true);
        // The setpoint's answer is read and the process value asked; its answer is held.
        cycle(w, 1);
        ASSERT_EQ(w->Label196->caption(), QStringLiteral("2"));
        ASSERT_TRUE(sim.waitUntilLineHeard());
        const QByteArray text = "SL30.00\x03";
        sim.send("\x02" + text + QByteArray(1, EiBisynch::bcc(text)));
        cycle(w, 1);
        EXPECT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));
        EXPECT_EQ(w->Label196->caption(), QStringLiteral("2"));
        sim.releaseHeldBytes(-1);
        cycle(w, 1);
        EXPECT_EQ(cell(w, 1, 1), QStringLiteral("30.00"));
        EXPECT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));
        EXPECT_EQ(w->Label196->caption(), QStringLiteral("3"));
        sim.holdReplies(false);
    }
}

// A setpoint the datalogger pushes from inside a reading's hand-over owns the line: no
// poll goes out beside it, so no reading is filed under another row.
TEST_F(DravenorBlockWindowTest, ASetpointPushedDuringAReplyNeverFilesAReadingInTheWrongRow)
{
    DravenorBlockSimulator sim;
    sim.setController(30, 23.5);
    sim.setIndicator(-40.25);
    TDravenorBathWindowS* w = sarnel(sim);
    w->Button9Click();
    cycle(w, 3);
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 3);
    clickLiveChannel(logger, 7, 1);
    ASSERT_EQ(logger->SetpointChannel, 1);
    CurrentSetpoint = 45;
    logger->SendSetpoint = true;

    const auto rowsRight = [&] {
        const QString r1 = cell(w, 1, 1);
        return (r1 == QStringLiteral("30.00") || r1 == QStringLiteral("45.00")) && cell(w, 1, 2) == QStringLiteral("23.50")
               && cell(w, 1, 3) == QStringLiteral("-40.25");
    };
    // The next reading hands over, the datalogger pushes 45 and the write is under way.
    cycle(w, 1);
    ASSERT_TRUE(waitUntil([&] { return sim.writes().size() == 1; }));
    EXPECT_TRUE(w->sendingSetpoint());
    const qsizetype polls = sim.polls().size();
    // No poll until the answer has been read.
    EXPECT_FALSE(fire(w, w->BlockTimer, 0));
    EXPECT_FALSE(waitUntil([&] { return sim.polls().size() > polls; }, 300));
    fire(w, w->Timer1);
    EXPECT_EQ(logLines(w).last(), QStringLiteral("<ACK>"));
    EXPECT_TRUE(waitUntil([&] { return sim.polls().size() == polls + 1; }));
    for (int i = 0; i < 6; ++i) {
        cycle(w, 1);
        EXPECT_TRUE(rowsRight()) << i << " " << cell(w, 1, 1).toStdString() << " " << cell(w, 1, 2).toStdString() << " "
                                 << cell(w, 1, 3).toStdString();
    }
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("45.00"));
    EXPECT_EQ(sim.writes().size(), 1);
}

TEST_F(DravenorBlockWindowTest, ASetpointInOneBlockLeavesAnotherPolling)
{
    DravenorBlockSimulator first;
    DravenorBlockSimulator second;
    second.setController(50, 48.5);
    TDravenorBathWindowS* a = sarnel(first, "COM3");
    TDravenorBathWindowS* b = sarnel(second, "COM4");
    a->Button9Click();
    b->Button9Click();
    cycle(a, 1);
    cycle(b, 1);
    typeSetpointInDialog(a, QStringLiteral("60"));
    ASSERT_TRUE(a->sendingSetpoint());
    EXPECT_FALSE(b->sendingSetpoint());
    second.clearRecords();
    const qsizetype polls = second.polls().size();
    cycle(b, 3);
    ASSERT_TRUE(waitUntil([&] { return second.polls().size() == polls + 3; })) << second.polls().size() - polls;
    EXPECT_EQ(b->StringGrid1->cells(1, 2), QStringLiteral("48.50"));
    fire(a, a->Timer1);
    EXPECT_EQ(logLines(a).last(), QStringLiteral("<ACK>"));
}

// ---------------------------------------------------------------- silence

TEST_F(DravenorBlockWindowTest, ASilentBlockCountsDownAndRestartsWithItsRowsMissing)
{
    DravenorBlockSimulator sim;
    TDravenorBathWindowS* w = sarnel(sim);
    w->Button9Click();
    cycle(w, 3);
    ASSERT_TRUE(answered(sim, *w));
    sim.setSilent(true);
    cycle(w, 1);   // the reply to the last poll read, the next unanswered
    w->Memo1->lines().clear();
    cycle(w, 4, 0);
    EXPECT_EQ(logLines(w), (QStringList{"Interface re-starting in: 00:00:08", "Interface re-starting in: 00:00:06",
                                        "Interface re-starting in: 00:00:04", "Interface re-starting in: 00:00:02"}));
    cycle(w, 1, 0);
    cycle(w, 1, 0);
    EXPECT_TRUE(logLines(w).join('\n').contains(QStringLiteral("Restarted: ")));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(cell(w, 1, row), QStringLiteral("-1000")) << row;
    EXPECT_EQ(datalogger()->DataGrid->cells(1, 3).toDouble(), -1000);

    // A port that cannot be opened at these restarts is reported once.
    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/nonexistent/tty"));
    cycle(w, 20, 0);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{MessageTexts[14].current + "\n\nCOM3 (/nonexistent/tty): no such device"});
    mapComNameForTest(QStringLiteral("COM3"), sim.devicePath());
    sim.setSilent(false);
    for (int i = 0; i < 12 && cell(w, 1, 3) == QStringLiteral("-1000"); ++i)
        cycle(w, 1);
    EXPECT_EQ(cell(w, 1, 3), QStringLiteral("23.40"));
}

// A setpoint typed while the block is silent goes out at the restart; one that the block
// never answered goes out again at the next, so silence does not lose it.
TEST_F(DravenorBlockWindowTest, ASilentModbusBlockCountsDownEveryTickAndRestartsKeepingTheSetpoint)
{
    DravenorBlockSimulator sim(Protocol::ModbusRtu);
    TDravenorBathWindowS* w = sarnel(sim);
    w->Button9Click();
    ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 3) == QStringLiteral("23.40"); }));
    ASSERT_TRUE(answered(sim, *w));
    sim.setSilent(true);
    fire(w, w->ModbusTimer, 300);
    w->Memo1->lines().clear();
    typeSetpointInDialog(w, QStringLiteral("30"));
    const QByteArray write = ModbusRtu::writeRegisters(1, 0x8004, ModbusRtu::floatBytes(30.0f));
    // A restart's first request waits until the answer given up on can no longer come: as
    // long again as the watchdog waited for it, and the late-answer time.
    const SessionSettings& settings = w->session().settings();
    const int restartTicks =
        (2 * settings.cycle.watchdog.ms + settings.exchange.matching.lateAnswerMs) / w->ModbusTimer->interval() + 2;
    for (int i = 0; i < restartTicks; ++i)
        fire(w, w->ModbusTimer, 0);
    EXPECT_TRUE(logLines(w).first().startsWith(QStringLiteral("Interface re-starting in: 00:00:0")));
    EXPECT_TRUE(log(w).contains(QStringLiteral("Restarted: ")));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(cell(w, 1, row), QStringLiteral("-1000")) << row;
    EXPECT_TRUE(waitUntil([&] { return sim.receivedText().count(write) == 1; }));
    for (int i = 0; i < restartTicks; ++i)
        fire(w, w->ModbusTimer, 0);
    EXPECT_TRUE(waitUntil([&] { return sim.receivedText().count(write) == 2; })) << sim.receivedText().count(write);

    sim.setSilent(false);
    EXPECT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 1) == QStringLiteral("30.00"); }));
    EXPECT_FLOAT_EQ(sim.modbusSetpoint(), 30.0f);
}

// ---------------------------------------------------------------- Modbus RTU

TEST_F(DravenorBlockWindowTest, ModbusReadsAlternateAndASetpointTakesTheNextReadsPlace)
{
    DravenorBlockSimulator sim(Protocol::ModbusRtu);
    sim.setController(20, 23.5);
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    ASSERT_EQ(w->protocol(), DetectedProtocol::ModbusRtu);
    ASSERT_TRUE(modbusUntil(w, [&] { return sim.modbusFrames().size() >= 5; }));
    const QByteArray readSetpoint = hex("01 04 80 04 00 02 19 CA");
    const QByteArray readProcess = ModbusRtu::readRegisters(1, 4, 0x8002, 2);
    // After the probe: the setpoint first, then in turn.
    EXPECT_EQ(sim.modbusFrames().mid(1, 4), (QList<QByteArray>{readSetpoint, readProcess, readSetpoint, readProcess}));
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("20.00"));
    EXPECT_EQ(cell(w, 2, 1), QStringLiteral("C"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("23.50"));

    ASSERT_TRUE(answered(sim, *w));
    typeSetpointInDialog(w, QStringLiteral("25"));
    EXPECT_EQ(w->Label4->caption(), QStringLiteral("25"));
    const qsizetype heard = sim.modbusFrames().size();
    const QByteArray next = sim.modbusFrames().last() == readSetpoint ? readProcess : readSetpoint;
    ASSERT_TRUE(modbusUntil(w, [&] { return sim.modbusFrames().size() >= heard + 2; }));
    EXPECT_EQ(sim.modbusFrames().at(heard), hex("01 10 80 04 00 02 04 41 C8 00 00 06 58"));
    EXPECT_EQ(sim.modbusFrames().at(heard + 1), next);
    EXPECT_FLOAT_EQ(sim.modbusSetpoint(), 25.0f);
}

// The write is repeated every 2 s until the setpoint row shows the wanted setpoint to the
// hundredth: a block showing 25.00 has not taken 25.4.
TEST_F(DravenorBlockWindowTest, AModbusSetpointIsRepeatedUntilTheRowShowsIt)
{
    DravenorBlockSimulator sim(Protocol::ModbusRtu);
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 1) == QStringLiteral("25.00"); }));
    const QByteArray write = ModbusRtu::writeRegisters(1, 0x8004, ModbusRtu::floatBytes(25.4f));
    typeSetpointInDialog(w, QStringLiteral("25.4"));
    for (int repeat = 1; repeat <= 2; ++repeat) {
        ASSERT_TRUE(modbusUntil(w, [&] { return sim.modbusFrames().count(write) == repeat; })) << repeat;
        // The block keeps its whole degrees.
        sim.setController(25, 23.5);
        ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 1) == QStringLiteral("25.00") && !w->setpointPending(); }));
        ASSERT_TRUE(w->Timer2->enabled());
        fire(w, w->Timer2, 0);
    }
    ASSERT_TRUE(modbusUntil(w, [&] { return sim.modbusFrames().count(write) == 3; }));
    ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 1) == QStringLiteral("25.40"); }));
    fire(w, w->Timer2, 0);
    EXPECT_FALSE(w->Timer2->enabled());
    for (int i = 0; i < 8; ++i)
        fire(w, w->ModbusTimer, 300);
    EXPECT_EQ(sim.modbusFrames().count(write), 3);

    // The block holds the single written: 0.615 is held as 0.61500001 and shows as 0.62,
    // which is the setpoint taken, not one to write again every 2 s.
    const QByteArray small = ModbusRtu::writeRegisters(1, 0x8004, ModbusRtu::floatBytes(0.615f));
    typeSetpointInDialog(w, QStringLiteral("0.615"));
    ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 1) == QStringLiteral("0.62"); }));
    fire(w, w->Timer2, 0);
    EXPECT_FALSE(w->Timer2->enabled());
    EXPECT_EQ(sim.modbusFrames().count(small), 1);
}

TEST_F(DravenorBlockWindowTest, AModbusSetpointThatIsNoNumberIsRefusedAndTheReadStillGoesOut)
{
    DravenorBlockSimulator sim(Protocol::ModbusRtu);
    TDravenorBathWindowS* w = sarnel(sim);
    w->Button9Click();
    ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 3) == QStringLiteral("23.40"); }));
    w->Edit1->setText(QStringLiteral("2x5"));
    w->Button8Click();
    const qsizetype heard = sim.modbusFrames().size();
    ASSERT_TRUE(modbusUntil(w, [&] { return sim.modbusFrames().size() >= heard + 3; }));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + w->caption()});
    for (const QByteArray& frame : sim.modbusFrames())
        EXPECT_NE(quint8(frame.at(1)), ModbusRtu::WriteMultipleRegisters);
}

TEST_F(DravenorBlockWindowTest, ModbusRepliesAreCompleteByLengthAndChecked)
{
    DravenorBlockSimulator sim(Protocol::ModbusRtu);
    sim.setController(30, 23.5);
    TDravenorBathWindowS* w = sarnel(sim);
    w->Button9Click();
    ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 3) == QStringLiteral("23.40"); }));

    // Split over two ticks: put together and stored once.
    sim.setReplySplit(4, 200);
    sim.setController(31, 24.5);
    w->Memo1->lines().clear();
    for (int i = 0; i < 12; ++i) {
        Clock::advanceMs(w->ModbusTimer->interval());
        // Only the first piece is in at this tick, whatever real time the tick took.
        waitUntil([&] { return w->port().bytesWaiting() > 0; }, 300);
        w->ModbusTimerTimer();
    }
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("31.00"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("24.50"));
    for (const QString& line : logLines(w)) {
        if (line.startsWith(QStringLiteral(" <"))) {
            EXPECT_EQ(line.count(QLatin1Char('<')), 9) << line.toStdString();
        }
    }

    // An exception: -1000 in the row; a bad CRC: nothing stored.
    sim.setReplySplit(0, 0);
    sim.setReadException(2);
    ASSERT_TRUE(modbusUntil(w, [&] {
        return cell(w, 1, 1) == QStringLiteral("-1000") && cell(w, 1, 2) == QStringLiteral("-1000")
               && cell(w, 1, 3) == QStringLiteral("-1000");
    }));
    sim.setReadException(std::nullopt);
    ASSERT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 3) == QStringLiteral("23.40"); }));
    sim.setBadCheck(true);
    sim.setController(40, 39.5);
    for (int i = 0; i < 6; ++i)
        fire(w, w->ModbusTimer, 300);
    EXPECT_NE(cell(w, 1, 1), QStringLiteral("40.00"));
    EXPECT_NE(cell(w, 1, 2), QStringLiteral("39.50"));
    sim.setBadCheck(false);
    EXPECT_TRUE(modbusUntil(w, [&] { return cell(w, 1, 2) == QStringLiteral("39.50"); }));
}

// A block that answers each request 0.4 s late, on the real clock: the user-calibration
// table is read in step, each parameter in its own row, and the polling that follows
// files every reply under the row it answers.
TEST_F(DravenorBlockWindowTest, ASlowBlocksParameterTableAndReadingsStayInStep)
{
    Clock::setReal();
    DravenorBlockSimulator sim(Protocol::ModbusRtu);
    sim.fillCalibrationTable();
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    ASSERT_TRUE(processEventsUntil([&] {
        return cell(w, 1, 1) == QStringLiteral("31.25") && cell(w, 1, 2) == QStringLiteral("25.00");
    }, 15000));

    sim.setReplyDelay(400);
    StringGrid* table = datalogger()->CalCoeffGrid;
    w->calibrationPage().CheckBox7->setChecked(true);
    ASSERT_TRUE(processEventsUntil([&] { return !w->calibrationPage().CheckBox7->checked(); }, 10000));
    ASSERT_TRUE(processEventsUntil([&] { return !w->calibrationPage().underway(); }, 60000));
    for (int row = 1; row <= 15; ++row)
        EXPECT_EQ(table->cells(2, row), QString::number(double(row - 1) * 1.5 + 0.25, 'f', 2)) << row;

    QStringList wrong;
    processEventsUntil([&] {
        for (const auto& [row, value] : {std::pair{1, "31.25"}, {2, "25.00"}})
            if (cell(w, 1, row) != QLatin1String(value))
                wrong << QStringLiteral("row %1: %2").arg(row).arg(cell(w, 1, row));
        return false;
    }, 3000);
    wrong.removeDuplicates();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

// A block that answers its user-calibration parameters 1.5 s late on the program's clock and
// everything else at once: the table is read in the window's Modbus cycle, each row holding
// its own parameter's value, and the polling after it files every reply under its own row.
class SlowParameterBlock : public DravenorBlockSimulator {
public:
    using DravenorBlockSimulator::DravenorBlockSimulator;
    ~SlowParameterBlock() override { stop(); }
    // The answers to parameter reads held back since the last call, in the order asked.
    QList<QByteArray> takeHeld()
    {
        QList<QByteArray> held;
        update([&] { held.swap(held_); });
        return held;
    }

protected:
    QByteArray answer(const QByteArray& request) override
    {
        QByteArray reply = DravenorBlockSimulator::answer(request);
        // The parameters lie from 800Ch on; the readings below.
        if (request.size() == 8 && quint8(request.at(1)) == ModbusRtu::ReadInputRegisters
            && ModbusRtu::registerAt(request, 2) >= 0x800C) {
            held_ << reply;
            return {};
        }
        return reply;
    }

private:
    QList<QByteArray> held_;
};

TEST_F(DravenorBlockWindowTest, ABlockAnsweringItsParametersLateFillsEachRowWithItsOwnValue)
{
    SlowParameterBlock sim(Protocol::ModbusRtu);
    sim.fillCalibrationTable();
    TDravenorBathWindow* w = tollin(sim);
    w->Button9Click();
    ASSERT_TRUE(modbusUntil(w, [&] {
        return cell(w, 1, 1) == QStringLiteral("31.25") && cell(w, 1, 2) == QStringLiteral("25.00");
    }));

    // Each tick and each wait of the program hands over the held answers whose time has
    // come: 1.5 s and the 9 bytes of the answer at 9600 baud after the request.
    std::deque<std::pair<qint64, QByteArray>> due;
    const auto handOver = [&] {
        instrumentsAnswered();
        const qint64 now = Clock::monotonicMs();
        for (const QByteArray& answer : sim.takeHeld())
            due.push_back({now + 1510, answer});
        while (!due.empty() && due.front().first <= now) {
            const qint64 arrived = sim.bytesSentInAll() + due.front().second.size();
            sim.send(due.front().second);
            due.pop_front();
            waitUntil([&] { return w->port().bytesTaken() + std::max(w->port().bytesWaiting(), 0) >= arrived; });
        }
    };
    setManualWaitHook(handOver);
    const struct Unhook {
        ~Unhook() { setManualWaitHook({}); }
    } unhook;
    const auto modbusTicksUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            Clock::advanceMs(w->ModbusTimer->interval());
            handOver();
            w->ModbusTimerTimer();
            handOver();
        }
        return done();
    };

    StringGrid* table = datalogger()->CalCoeffGrid;
    w->calibrationPage().CheckBox7->setChecked(true);
    ASSERT_TRUE(modbusTicksUntil(
        [&] { return !w->calibrationPage().CheckBox7->checked() && !w->calibrationPage().underway(); }));
    for (int row = 1; row <= 15; ++row)
        EXPECT_EQ(table->cells(2, row).toStdString(), QString::number(double(row - 1) * 1.5 + 0.25, 'f', 2).toStdString())
            << row;

    sim.setController(40, 39.5);
    QStringList wrong;
    modbusTicksUntil([&] {
        for (int row = 1; row <= 2; ++row) {
            const QString value = cell(w, 1, row);
            const bool was = value == (row == 1 ? QLatin1String("31.25") : QLatin1String("25.00"));
            const bool now = value == (row == 1 ? QLatin1String("40.00") : QLatin1String("39.50"));
            if (!was && !now)
                wrong << QStringLiteral("row %1: %2").arg(row).arg(value);
        }
        return cell(w, 1, 1) == QStringLiteral("40.00") && cell(w, 1, 2) == QStringLiteral("39.50");
    });
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("40.00"));
    EXPECT_EQ(cell(w, 1, 2), QStringLiteral("39.50"));
    wrong.removeDuplicates();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
}

// ---------------------------------------------------------------- link, page, emissivity

TEST_F(DravenorBlockWindowTest, TheLinkIsFedInModbusModeOnly)
{
    LinkEnabled = true;
    DravenorBlockSimulator sim;
    TDravenorBathWindow* w = tollin(sim);
    EXPECT_FALSE(w->IAmTheServer->isHidden());
    EXPECT_FALSE(w->Button10->isHidden());
    auto* server = new Form(QStringLiteral("TGarvoltTransmitterWindow"));
    server->setCaption(QStringLiteral("GarvoltTransmitter"));
    auto* radio = new RadioButton(server, QStringLiteral("TollinBlock"));
    auto* grid = new StringGrid(server, QStringLiteral("TransmitterGrid"));
    grid->setColCount(7);
    w->IAmTheServer->setChecked(true);

    w->Button9Click();
    cycle(w, 4);
    EXPECT_FALSE(radio->checked());
    EXPECT_EQ(grid->cells(1, 2), QString());

    DravenorBlockSimulator modbusSim(Protocol::ModbusRtu);
    auto* m = placeOn<TDravenorBathWindow>(modbusSim, "Dravenor Tollin-Block", "COM4");
    m->IAmTheServer->setChecked(true);
    m->Button9Click();
    ASSERT_TRUE(modbusUntil(m, [&] { return grid->cells(1, 2) == QStringLiteral("23.50"); }));
    EXPECT_TRUE(radio->checked());
    EXPECT_EQ(grid->rowCount(), m->StringGrid1->rowCount());
    EXPECT_EQ(grid->cells(0, 1), QStringLiteral("Setpoint"));
    delete server;
    LinkEnabled = false;
}

TEST_F(DravenorBlockWindowTest, TheCalButtonShowsTheControlsPageWithTheCalibrationBoxes)
{
    DravenorBlockSimulator sim;
    TDravenorBathWindow* w = tollin(sim);
    EXPECT_TRUE(w->Button10->isHidden());
    w->Button10Click();
    EXPECT_EQ(w->Notebook1->activePage(), QStringLiteral("Controls"));
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Dravenor Block - Cal Interface"));
    EXPECT_EQ(w->calibrationPage().model(), DravenorCalibrationPage::Model::BModel);

    // In EI-Bisynch mode a ticked box is never honoured and stays ticked.
    w->calibrationPage().CheckBox7->setChecked(true);
    w->Button9Click();
    cycle(w, 4);
    EXPECT_TRUE(w->calibrationPage().CheckBox7->checked());
    EXPECT_EQ(sim.modbusFrames().size(), 0);

    DravenorBlockSimulator other;
    auto* s = placeOn<TDravenorBlackBodyWindow>(other, "Dravenor Black Body Source", "COM4");
    EXPECT_EQ(s->calibrationPage().model(), DravenorCalibrationPage::Model::SModel);
    s->Button10Click();
    EXPECT_EQ(s->Panel2->caption(), QStringLiteral("Dravenor Black Body Source - Cal Interface"));
}

TEST_F(DravenorBlockWindowTest, TheEmissivityPageComputesWithoutTheInstrumentAndLeavesTheSetpoint)
{
    DravenorBlockSimulator sim;
    auto* w = placeOn<TDravenorBlackBodyWindow>(sim, "Dravenor Black Body Source");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Notebook1->activePage(), QStringLiteral("User Data"));
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Dravenor Black Body Source"));
    EXPECT_EQ(w->Label13->caption(), QString());
    w->Edit1->setText(QStringLiteral("55"));
    w->Button12Click();
    EXPECT_EQ(w->Notebook1->activePage(), QStringLiteral("emissivity"));
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Dravenor Black Body Source - Emissivity Compensation"));
    w->Button11Click();
    EXPECT_EQ(w->Label15->caption(), QStringLiteral("0.020292"));
    EXPECT_EQ(w->Label20->caption(), QStringLiteral("0.007697"));
    EXPECT_EQ(w->Label16->caption(), QStringLiteral("0.020822"));
    EXPECT_EQ(w->Label13->caption(), QStringLiteral("102.547"));
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("55"));

    w->Edit6->setText(QStringLiteral("0"));
    w->Button11Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("error")), QStringList{QStringLiteral("0.99 is not a valid number.")});
    EXPECT_EQ(w->Label16->caption(), QStringLiteral("Error"));
    EXPECT_EQ(sim.received().size(), 0u);
    EXPECT_FALSE(w->running());
}

}
