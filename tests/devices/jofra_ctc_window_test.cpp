/*
 * Drives the Jofra calibration block window against a simulated block, from button click and timer
 * call through the serial line to the grid rows, log and datalogger. A click sends the start
 * frame, polls follow it, and each answered poll brings the next one. Window, simulator and test
 * clock together hold the state of a test: moving the clock does nothing visible until the
 * window's timer handler is called. After more than five seconds without a usable answer the rows
 * fall to -1000 and the exchange starts again, but its frames are held until a late answer can no
 * longer arrive.
 */
#include "devices/blocks/jofra_ctc_window.h"
#include "devices/blocks/jofra_protocol.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/jofra_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace JofraProtocol;

// The simulated block stands at 37.5 with a setpoint of 50, so undisturbed rows read 50.00 in row
// 1 and 37.50 in row 2.
class JofraCtcWindowTest : public PlacedInstrumentTest<TJofraCTCWindow, JofraSimulator> {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("Jofra ETC/CTC/ITC Calibration Block"), std::make_unique<JofraSimulator>(37.5, 50));
    }
    // Silence is switched on before the wait and the tick, so the window ends up with a poll that
    // gets no answer. Tests that count requests or advance the clock start from that state.
    void fallSilent()
    {
        sim->setSilent(true);
        answered(*sim, *window);
        tick();
    }
};

TEST_F(JofraCtcWindowTest, TheStartFrameThenAPoll250MsLaterAndAPollAfterEachAnswer)
{
    // The comma must reach the displayed numbers only; the bytes on the line are compared
    // unchanged below.
    LocaleGuard comma(QLatin1Char(','));
    const qint64 before = Clock::monotonicMs();
    window->Button1Click();
    EXPECT_GE(Clock::monotonicMs() - before, 250);
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    pollUntilRequests(4);
    EXPECT_TRUE(sim->receivedText().startsWith(startFrame() + pollFrame() + pollFrame()));
    // The block temperature arrives as 42 16 00 00.
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("50,00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("37,50"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("1"));
    // The log writes frames as decimal bytes: 00 01 80 05 04 becomes <0><1><128><5><4>.
    EXPECT_EQ(logLines().mid(0, 2), (QStringList{"<0><1><128><5><4>", "<0><3><0><10><4>"}));
    EXPECT_FALSE(logLines().filter(QStringLiteral("In: ")).isEmpty());
}

TEST_F(JofraCtcWindowTest, AnswersToStartAndSetFramesAddNoPolls)
{
    sim->setAcknowledges(true);
    window->Button1Click();
    pollUntilRequests(3);
    window->Edit1->setText(QStringLiteral("8.25"));
    window->Button8Click();
    ASSERT_TRUE(answered(*sim, *window));
    // 8.25 is 41 04 00 00 as a single. Both the command 04 and the data byte 04 travel as 1B FC,
    // so that the closing 04 is the only raw one.
    EXPECT_TRUE(sim->receivedText().contains(QByteArray::fromHex("00 1B FC 41 1B FC 00 00 15 AE 04")));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 8.25);
    // The acknowledged set frame is logged with its escapes undone: 65 4 0 0 is the value, 21 174
    // the CRC (15 AE).
    EXPECT_EQ(logLines().filter(QStringLiteral("<0> <4> <65> <4> <0> <0> <21> <174> <4> ")).size(), 1);
    // One poll in flight: each answered poll brings exactly one more.
    tick();
    for (int i = 0; i < 3; ++i) {
        const int before = sim->requestCount();
        tick();
        EXPECT_EQ(sim->requestCount(), before + 1) << i;
    }
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("8.25"));
}

TEST_F(JofraCtcWindowTest, OnlyCheckedCommandThreeFramesWriteTheRows)
{
    window->Button1Click();
    pollUntilRequests(3);
    ASSERT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("37.50"));
    // A frame of another command, unasked: no row changes and no poll is added.
    sim->setTemperature(40);
    fallSilent();
    const int before = sim->requestCount();
    sim->send(frame(Start));
    // A frame without data is five bytes: address, command, two CRC bytes and the closing 04.
    // Waiting for them makes sure the handler has the whole frame to judge.
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= 5; }));
    window->BlockTimerTimer();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("50.00"));
    // The simulator already stands at 40, so an unchanged 37.50 shows that no newer reading got
    // in.
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("37.50"));
    EXPECT_FALSE(sim->waitForRequests(before + 1, 100));

    // Answers that fail their CRC store nothing: to the window the block is silent.
    sim->setCorruptCrc(true);
    sim->setSilent(false);
    // 5500 ms passes the five-second limit, so the next handler call gives up on the unanswered
    // poll and prepares the restart.
    Clock::advanceMs(5500);
    window->BlockTimerTimer();
    passLateAnswerWait();
    ASSERT_TRUE(answered(*sim, *window));
    window->BlockTimerTimer();
    EXPECT_FALSE(logLines().filter(QStringLiteral("CRC error")).isEmpty());
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    sim->setCorruptCrc(false);
    // The request count runs on through the whole test, so the target is set relative to it.
    pollUntilRequests(sim->requestCount() + 3);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("40.00"));
}

// A block that answers a poll with a frame of one value (command 29) has answered: its
// value shows beside the log and the next poll follows at once, with no restart. Only the
// frames of both values write the rows, so a block that sends one value every other time
// keeps its rows, and the datalogger's channels, live with its readings.
TEST_F(JofraCtcWindowTest, OneValueFramesAnswerThePollAndLeaveTheRows)
{
    window->Button1Click();
    pollUntilRequests(3);
    ASSERT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("37.50"));
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    sim->answerPollsWithOneValueInTurn(true);
    sim->setTemperature(41.25);
    // Mismatches are collected, not asserted in the loop, so that one failure message lists what
    // was wrong over all eight ticks.
    QStringList wrong;
    bool seen = false;
    const int before = sim->requestCount();
    for (int i = 0; i < 8; ++i) {
        tick();
        const QString setpoint = window->StringGrid1->cells(1, 1);
        const QString block = window->StringGrid1->cells(1, 2);
        // The tick at which 41.25 first reaches the row depends on which kind of frame comes next,
        // so both block values are accepted until the loop ends.
        if (setpoint != QStringLiteral("50.00") || (block != QStringLiteral("37.50") && block != QStringLiteral("41.25")))
            wrong << QStringLiteral("rows %1 / %2").arg(setpoint, block);
        // The lower bound of 37.5 catches a channel that has dropped to -1000.
        if (logger->DataGrid->cells(1, 1).toDouble() != 50 || logger->DataGrid->cells(1, 2).toDouble() < 37.5)
            wrong << QStringLiteral("datalogger %1 / %2").arg(logger->DataGrid->cells(1, 1), logger->DataGrid->cells(1, 2));
        // The label is compared after each tick and the match is remembered, since a single
        // sighting is enough.
        seen = seen || window->Label198->caption() == QStringLiteral("41.25");
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(" | ").toStdString();
    EXPECT_TRUE(seen);
    EXPECT_GE(sim->requestCount(), before + 8);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("41.25"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 41.25);
    // History series count from 0 and grid rows from 1 below the heading, so series 1 is the block
    // temperature of row 2.
    EXPECT_DOUBLE_EQ(window->trendHistory().values(1).back(), 41.25);
    EXPECT_TRUE(logLines().filter(QStringLiteral("Restarted: ")).isEmpty());
}

TEST_F(JofraCtcWindowTest, FiveSilentSecondsStartAgainWithMissingRows)
{
    window->Button1Click();
    pollUntilRequests(3);
    fallSilent();
    // Emptying the records here lets the later comparisons see the restart's frames alone.
    sim->clearRecords();
    Clock::advanceMs(5500);
    window->BlockTimerTimer();
    // The restart's frames wait until the answer given up on can no longer come.
    ASSERT_TRUE(window->session().holdingForLateAnswer());
    EXPECT_EQ(sim->receivedText(), QByteArray());
    passLateAnswerWait();
    ASSERT_TRUE(answered(*sim, *window));
    EXPECT_EQ(sim->receivedText(), startFrame() + pollFrame());
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(logLines().filter(QStringLiteral("Restarted: ")).size(), 1);
}

TEST_F(JofraCtcWindowTest, APortThatCannotBeOpenedIsReportedOnceAndTriedAgainQuietly)
{
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button1Click();
    // Each round passes the five-second limit and so brings another attempt to open the port, yet
    // only the click may raise a dialog.
    for (int i = 0; i < 3; ++i) {
        Clock::advanceMs(5500);
        window->BlockTimerTimer();
    }
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
    EXPECT_EQ(sim->requestCount(), 0);
    // With the name leading to the simulator again, the next attempt succeeds without another
    // click.
    mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());
    Clock::advanceMs(5500);
    window->BlockTimerTimer();
    pollUntilRequests(3);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("37.50"));
    EXPECT_EQ(scriptedDialogs().texts().size(), 1);
}

}
