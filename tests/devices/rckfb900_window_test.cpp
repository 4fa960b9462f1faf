#include "devices/common/widgets/setpoint_correction_group.h"
#include "devices/controllers/rckfb900_window.h"
#include "engine_window_test.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/libmodbus_rtu_server.h"
#include "sim/modbus_rtu_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {

const QByteArray clearRegister21 = QByteArray::fromHex("01060021" "0000D9C0");
const QByteArray clearRegister22 = QByteArray::fromHex("01060022" "000029C0");
const QByteArray readSetpoint = QByteArray::fromHex("01030003" "0001740A");
const QByteArray readProcessValue = QByteArray::fromHex("01030000" "0001840A");

class RkcWindowTest : public EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        sim.setRegister(0x0003, 500);
        sim.setRegister(0x0000, 215);
        w = placeWindow<TRCKFB900Window>(QStringLiteral("RKC-FB900"), QStringLiteral("COM6"), &sim);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override
    {
        EngineWindowTest::TearDown();
        sim.stop();
    }
    // Start Device, once the two register writes and the first read have been answered.
    void start()
    {
        const int before = sim.replyCount();
        w->Button9Click();
        passLateAnswerWait();
        ASSERT_TRUE(sim.waitForReplies(before + 3));
    }
    // A start or restart while a read was awaited writes nothing until that read's answer
    // can no longer come: the clock moves past that, and the cycle ticks.
    void passLateAnswerWait()
    {
        if (!w->session().holdingForLateAnswer())
            return;
        Clock::advanceMs(w->session().lateAnswerHoldMs());
        w->ModbusTimer->onTimer();
    }
    // Once both rows are read and the setpoint's read is out, its answer is read and the
    // process value asked; replies are held from then on, that answer first.
    void holdTheProcessValuesAnswer()
    {
        for (int i = 0; i < 30 && !(w->StringGrid1->cells(1, 1) == setpoint && w->StringGrid1->cells(1, 2) == QStringLiteral("21.50")
                                    && w->pollStep() == 0 && w->awaitingReply());
             ++i)
            cycle(w, 1);
        ASSERT_EQ(w->pollStep(), 0);
        ASSERT_TRUE(answered(sim, *w));
        sim.holdReplies(true);
        cycle(w, 1);
        ASSERT_EQ(w->pollStep(), 1);
        ASSERT_TRUE(sim.waitUntilLineHeard());
    }
    int lateAnswerMs() const { return w->session().settings().exchange.matching.lateAnswerMs; }
    QString coefficientFile() const { return besideExecutable(QStringLiteral("RCKCoeffs.txt")); }

    // The setpoint register's 500 as the window shows it.
    const QString setpoint = QStringLiteral("50.0000000");
    ModbusRtuSimulator sim;
    TRCKFB900Window* w = nullptr;
};

TEST_F(RkcWindowTest, EachStartClearsTwoRegistersWhoseEchoesAreNoReadingThenReadsTenths)
{
    EXPECT_EQ(w->Notebook1->activePage(), QStringLiteral("Controls"));
    EXPECT_EQ(w->protocol(), BisynchModbusWindow::Protocol::ModbusRtu);
    // The echoes arrive late, after the read has gone out.
    sim.setReplyDelay(30);
    w->Button9Click();
    ASSERT_TRUE(sim.waitForBytes(24));
    EXPECT_EQ(sim.receivedText(), clearRegister21 + clearRegister22 + readSetpoint);
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(logLines(w), QStringList{QStringLiteral("Send:  <1> <3> <0> <3> <0> <1> <116> <10>")});
    ASSERT_TRUE(sim.waitForReplies(3));
    sim.setReplyDelay(0);
    cycle(w, 1);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("50.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(2, 1), QStringLiteral("C"));
    cycle(w, 1);
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("21.50"));
    EXPECT_TRUE(log(w).contains(QStringLiteral("\n50.00\n")));
    // The trend moves on at every tenth reading.
    EXPECT_EQ(w->trendHistory().values(1).back(), 0);
    cycle(w, 7);
    EXPECT_EQ(w->trendHistory().values(1).back(), 0);
    cycle(w, 1);
    EXPECT_EQ(w->trendHistory().values(1).back(), 21.5);
    EXPECT_EQ(sim.frames().mid(2, 3), (QList<QByteArray>{readSetpoint, readProcessValue, readSetpoint}));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 FB900  Proc Var COM6"));
}

TEST_F(RkcWindowTest, RegistersAreSignedAndACorrectedSetpointIsWrittenInTenths)
{
    writeFile(coefficientFile(), "0\r\n0\r\n1.01\r\n-0.5\r\n");
    w->corrections()->Button12Click();
    sim.setRegister(0x0003, quint16(-100));
    start();
    cycle(w, 1);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("-10.0000000"));

    typeSetpointWithTimerHeld(w, QStringLiteral("100"));
    const qsizetype before = sim.frames().size();
    cycle(w, 2);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() >= before + 2; }));
    const QList<QByteArray> frames = sim.frames().mid(before);
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames.at(0), hex("01 06 00 2C 03 ED 88 BE"));
    EXPECT_EQ(frames.at(1), readSetpoint);
    EXPECT_EQ(sim.registerValue(0x002C), 1005);
    EXPECT_TRUE(log(w).contains(QStringLiteral("Send:  <1> <6> <0> <44> <3> <237> <136> <190>")));

    // Below zero as two's complement; beyond what the register holds it is refused.
    w->Edit1->setText(QStringLiteral("-10.4455"));
    w->Button8Click();
    cycle(w, 2);
    EXPECT_EQ(sim.registerValue(0x002C), quint16(-110));
    w->Edit1->setText(QStringLiteral("5000"));
    w->Button8Click();
    const qsizetype count = sim.frames().size();
    cycle(w, 2);
    EXPECT_EQ(sim.registerValue(0x002C), quint16(-110));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + w->caption()});
    EXPECT_TRUE(waitUntil([&] { return sim.frames().size() >= count + 2; }));
}

TEST_F(RkcWindowTest, ASilentControllerIsRestartedAtEveryQuietTickAndAPendingSetpointSurvives)
{
    sim.setSilent(true);
    w->Button9Click();
    cycle(w, 1, 0);
    const QString read = QStringLiteral("Send:  <1> <3> <0> <3> <0> <1> <116> <10>");
    const QString restarted = QStringLiteral("Interface re-started at: 10:00:01");
    // The restart's read waits until the unanswered one can no longer be answered: the
    // ticks before that send nothing, the first after it sends the read.
    const int interval = w->ModbusTimer->interval();
    const int ticksHeld = (int(w->session().lateAnswerHoldMs()) + interval - 1) / interval - 1;
    ASSERT_GT(ticksHeld, 0);
    cycle(w, ticksHeld, 0);
    EXPECT_EQ(logLines(w), QStringList({read, restarted}));
    cycle(w, 1, 0);
    EXPECT_EQ(logLines(w), QStringList({read, restarted, read}));
    cycle(w, 1, 0);
    EXPECT_TRUE(logLines(w).last().startsWith(QStringLiteral("Interface re-started at: ")));
    EXPECT_EQ(logLines(w).size(), 4);

    // Written in place of a read, unanswered, and written again after the restart.
    typeSetpointInDialog(w, QStringLiteral("25.5"));
    const QByteArray write = hex("01 06 00 2C 00 FF 08 43");
    for (int i = 0; i < 8 && !sim.frames().contains(write); ++i)
        cycle(w, 1, 0);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().contains(write); }));
    sim.setSilent(false);
    for (int i = 0; i < 12 && (sim.frames().count(write) < 2 || w->writePending()); ++i)
        cycle(w, 1);
    EXPECT_EQ(sim.frames().count(write), 2);
    EXPECT_EQ(sim.registerValue(0x002C), 255);
    EXPECT_FALSE(w->writePending());
}

// What answers nothing (line noise, a stray byte, the read's own echo, the late echo of a
// register write) ahead of a late answer is no answer: the read given up on at the quiet tick
// stays owed, and its late answer is never filed under the register asked after the restart.
TEST_F(RkcWindowTest, WhatAnswersNothingLeavesALateAnswerOwedAndOutOfTheNextRegistersRow)
{
    start();
    const struct {
        const char* what;
        QByteArray ahead;
    } cases[] = {
        {"line noise", QByteArray("#?~noise")},
        {"a stray byte", hex("FF")},
        {"the read's echo", readProcessValue},
        {"a register write's late echo", clearRegister21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(holdTheProcessValuesAnswer());
        sim.send(c.ahead);
        cycle(w, 1);
        // A quiet tick: the window restarts, and the answer comes late.
        cycle(w, 1, 0);
        sim.holdReplies(false);
        sim.releaseRepliesBefore(sim.requestsInAll());
        QStringList shown;
        for (int i = 0; i < 10; ++i) {
            cycle(w, 1);
            shown << w->StringGrid1->cells(1, 1);
        }
        EXPECT_FALSE(shown.contains(QStringLiteral("21.5000000"))) << shown.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(shown.last(), setpoint);
    }
}

// A Start while the process value is awaited cuts its wait short, a tick after it was asked.
// Its answer may still come within that tick and then as late as one given up at the quiet
// tick: owed that long, it is never read as the setpoint asked after the Start.
TEST_F(RkcWindowTest, AStartWhileAReadIsAwaitedOwesItsAnswerAsLongAsAQuietTickWould)
{
    start();
    ASSERT_NO_FATAL_FAILURE(holdTheProcessValuesAnswer());
    const int processValueAsked = sim.requestsInAll();
    const qint64 askedAt = Clock::monotonicMs();
    Clock::advanceMs(400);
    w->Button9Click();
    // The answer comes later than a tick (the longest this controller was seen to take) and
    // the late-answer time after it was asked, within a whole tick's wait, then as long again
    // and that time.
    const int tickMs = w->ModbusTimer->interval();
    Clock::advanceMs(tickMs + lateAnswerMs() + tickMs / 2 - (Clock::monotonicMs() - askedAt));
    w->ModbusTimer->onTimer();
    sim.releaseRepliesBefore(processValueAsked);
    ASSERT_TRUE(waitUntil([&] { return w->port().bytesWaiting() > 0; }));
    Clock::advanceMs(200);
    w->ModbusTimer->onTimer();
    sim.holdReplies(false);
    sim.releaseRepliesBefore(sim.requestsInAll());
    QStringList shown{w->StringGrid1->cells(1, 1)};
    for (int i = 0; i < 10; ++i) {
        passLateAnswerWait();
        cycle(w, 1);
        shown << w->StringGrid1->cells(1, 1);
    }
    EXPECT_FALSE(shown.contains(QStringLiteral("21.5000000"))) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(shown.last(), setpoint);
}

TEST_F(RkcWindowTest, StartDeviceLowersAPendingWrite)
{
    start();
    cycle(w, 2);
    typeSetpointWithTimerHeld(w, QStringLiteral("25.5"));
    ASSERT_TRUE(w->writePending());
    start();
    EXPECT_FALSE(w->writePending());
    cycle(w, 4);
    ASSERT_TRUE(waitUntil([&] { return sim.frames().size() >= 10; }));
    for (const QByteArray& frame : sim.frames())
        EXPECT_NE(frame.left(4), hex("01 06 00 2C"));
    EXPECT_EQ(sim.registerValue(0x002C), 0);
}

TEST_F(RkcWindowTest, CoefficientsLoadWholeAndTheFirstBadBoxStopsTheSave)
{
    SetpointCorrectionGroup* c = w->corrections();
    EXPECT_EQ(QStringList({c->Edit2->text(), c->Edit3->text(), c->Edit6->text(), c->Edit7->text()}),
              QStringList({"0", "0", "1", "0"}));

    c->Edit6->setText(QStringLiteral("1.01"));
    c->Edit7->setText(QStringLiteral("-0.5"));
    c->Button11Click();
    EXPECT_EQ(readFile(coefficientFile()), QByteArray("0\r\n0\r\n1.01\r\n-0.5\r\n"));
    EXPECT_DOUBLE_EQ(c->coefficients().corrected(100), 100.5);

    // Letters in B: B is emptied, nothing is written, and the file's values show again.
    c->Edit3->setText(QStringLiteral("abc"));
    c->Edit7->setText(QStringLiteral("xyz"));
    EXPECT_EQ(c->SaveCoefficients(), SetpointCorrectionGroup::SaveOutcome::Refused);
    EXPECT_EQ(c->Edit3->text(), QString());
    EXPECT_EQ(c->Edit7->text(), QStringLiteral("xyz"));
    c->Button11Click();
    EXPECT_EQ(readFile(coefficientFile()), QByteArray("0\r\n0\r\n1.01\r\n-0.5\r\n"));
    EXPECT_EQ(c->Edit3->text(), QStringLiteral("0"));
    EXPECT_EQ(c->Edit7->text(), QStringLiteral("-0.5"));

    // Cancel throws edits away; a file with a line that is no number gives all defaults.
    c->Edit2->setText(QStringLiteral("5"));
    c->Button12Click();
    EXPECT_EQ(c->Edit2->text(), QStringLiteral("0"));
    writeFile(coefficientFile(), "0\r\n0\r\n\r\n-0.5\r\n");
    c->Button12Click();
    EXPECT_EQ(c->coefficients(), SetpointCoefficients{});
    EXPECT_EQ(c->Edit7->text(), QStringLiteral("0"));
}

TEST_F(RkcWindowTest, LibmodbusTakesTheRegisterWritesAndAnswersTheReads)
{
    LibmodbusRtuServer server({0x0000, 0x30}, {0x0000, 1});
    ASSERT_TRUE(server.isOpen());
    server.setHolding(0x0003, 500);
    server.setHolding(0x0000, quint16(-52));
    server.setHolding(0x0021, 7);
    server.setHolding(0x0022, 7);
    mapComNameForTest(QStringLiteral("COM6"), server.devicePath());
    w->Button9Click();
    tickUntil(w, [this] { return !w->StringGrid1->cells(1, 2).isEmpty(); });
    EXPECT_EQ(server.holding(0x0021), 0);
    EXPECT_EQ(server.holding(0x0022), 0);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("50.0000000"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("-5.20"));

    typeSetpointInDialog(w, QStringLiteral("-12.5"));
    tickUntil(w, [this] { return !w->writePending(); });
    tickUntil(w, [&server] { return server.holding(0x002C) != 0; });
    EXPECT_EQ(server.holding(0x002C), quint16(-125));
}

}
