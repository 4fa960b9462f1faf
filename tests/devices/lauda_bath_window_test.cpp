/*
 * These tests drive a bath window against a simulated bath on a serial port and check the traffic,
 * the grid, the datalogger and the dialogs. The first test needs no window and checks only how
 * setpoint text becomes a command. The others start the window with Button1Click and let it poll:
 * each reply fills a row of StringGrid1 and is handed to the datalogger, which can push a setpoint
 * back through the same window. Time matters throughout, so tests either run the window's ticks or
 * advance Clock and call the timer handler themselves.
 */
#include "devices/baths/lauda_bath_window.h"
#include "devices/baths/lauda_protocol.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/lauda_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(LaudaProtocolTest, TheSetpointGoesOutToOneDecimalWithAPoint)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"25.46", "OUT_SP_00_25.5\r"}, {"40", "OUT_SP_00_40.0\r"}, {"-5.25", "OUT_SP_00_-5.3\r"},
        {"0.04", "OUT_SP_00_0.0\r"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LaudaProtocol::setpointCommand(QString::fromLatin1(text)), expected) << text;
    // Text that is no number, empty text and a number too large for a double must all give a
    // result that tests false, so no command exists to be sent.
    for (const char* refused : {"abc", "", "1e999"})
        EXPECT_FALSE(LaudaProtocol::setpointCommand(QString::fromLatin1(refused))) << refused;
    // With a comma as the decimal sign, typed text may use it, but the command still carries a
    // point.
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(LaudaProtocol::setpointCommand(QStringLiteral("25,46")), QByteArray("OUT_SP_00_25.5\r"));
}

// Each test gets a window that is placed but not yet started. The simulator begins at a
// temperature of 21.5 and a setpoint of 30.0, two different values, so a reply filed in the wrong
// row shows up.
class LaudaBathWindowTest : public PlacedInstrumentTest<TLaudaBathWindow, LaudaSimulator> {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("Lauda Ecoline Staredition"), std::make_unique<LaudaSimulator>(21.5, 30.0));
    }
};

TEST_F(LaudaBathWindowTest, SetpointAndTemperatureArePolledInTurnAndReachTheDatalogger)
{
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Lauda Bath"));
    window->Button1Click();
    ASSERT_TRUE(window->running());
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Lauda Bath - Interface"));
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_TRUE(window->port().dtrRaised());
    pollUntilRequests(3);
    // Three requests are the fewest that show the cycle wrapping round from the temperature to the
    // setpoint.
    EXPECT_EQ(sim->requests().mid(0, 3), (QList<QByteArray>{"IN_SP_00", "IN_PV_00", "IN_SP_00"}));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("30.00"));
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("CEL"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21.50"));
    EXPECT_FALSE(window->StringGrid1->cells(4, 2).isEmpty());
    EXPECT_EQ(window->Label197->caption(), QStringLiteral("21.50"));
    EXPECT_TRUE(logLines().contains(TrafficLog::stamped(QStringLiteral("IN_SP_00\r"))));

    TDataloggerWindow* logger = datalogger();
    // Both polled values are live channels, the setpoint in row 1 and the temperature in row 2;
    // the setpoint push test relies on that order.
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Block  Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Block  Proc Var COM5"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 21.5);
}

TEST_F(LaudaBathWindowTest, ASetpointFromTheDialogIsWrittenAtOnceAndReadBackFirst)
{
    window->Button1Click();
    pollUntilRequests(2);
    const qint64 start = Clock::monotonicMs();
    typeSetpointInDialog(window, QStringLiteral("25.46"));
    // Half a second before the write, a second after it with the program still working.
    EXPECT_GE(Clock::monotonicMs() - start, 1500);
    EXPECT_EQ(pollPast("OUT_SP_00_25.5", 3), (QList<QByteArray>{"IN_SP_00", "IN_PV_00", "IN_SP_00"}));
    // The bath holds the rounded 25.5, not the typed 25.46, and the grid shows what was read back.
    EXPECT_DOUBLE_EQ(sim->setpoint(), 25.5);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("25.50"));
    EXPECT_EQ(logLines().count(QStringLiteral("Sending setpoint")), 1);
}

TEST_F(LaudaBathWindowTest, ASetpointPushedFromInsideTheReadLoopRestartsTheCycleOnlyOnce)
{
    window->Button1Click();
    pollUntilRequests(2);
    TDataloggerWindow* logger = datalogger();
    // Clicking column 7 of row 1 selects channel 1, the setpoint, as the target of the push.
    const QPoint cell = logger->DataGrid->cellRect(7, 1).center();
    logger->DataGridMouseUp(Qt::LeftButton, Qt::NoModifier, cell.x(), cell.y());
    ASSERT_EQ(logger->SetpointChannel, 1);
    CurrentSetpoint = 40;
    logger->SendSetpoint = true;

    // The next reply's hand-over pushes the setpoint, which restarts the cycle there.
    // One poll per reply from then on: nothing sent twice, nothing swapped.
    EXPECT_EQ(pollPast("OUT_SP_00_40.0", 5),
              (QList<QByteArray>{"IN_SP_00", "IN_PV_00", "IN_SP_00", "IN_PV_00", "IN_SP_00"}));
    EXPECT_EQ(sim->requests().count("OUT_SP_00_40.0"), 1);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("40.00"));
    // A reply matched to the wrong request would put 40.00 in this row.
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21.50"));
    logger->SendSetpoint = false;
}

TEST_F(LaudaBathWindowTest, ASendThatWritesNothingLeavesPollingAsItWas)
{
    // Not started: nothing goes out and the poll timer stays off.
    window->Edit1->setText(QStringLiteral("35"));
    window->Button8Click();
    EXPECT_FALSE(sim->waitForRequests(1, 50));
    EXPECT_FALSE(window->BlockTimer->enabled());

    // A text that is no number is reported once, dropped, and polling goes on.
    window->Button1Click();
    pollUntilRequests(2);
    window->Edit1->setText(QStringLiteral("abc"));
    window->Button8Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
    EXPECT_TRUE(window->BlockTimer->enabled());
    // Counting from here proves that new polls follow the refused text, not just those sent before
    // it.
    const int before = sim->requestCount();
    pollUntilRequests(before + 3);
    EXPECT_GE(sim->requestCount(), before + 3);
    for (const QByteArray& request : sim->requests())
        EXPECT_FALSE(request.startsWith("OUT_SP")) << request.constData();
    // Checked again after further polls, because a text kept for another try would have raised a
    // second message.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).size(), 1);
}

TEST_F(LaudaBathWindowTest, AReplyWithLeadingBlanksIsGatheredOverOneTickPerBlank)
{
    sim->setFieldWidth(7);   // "  30.00"
    window->Button1Click();
    ASSERT_TRUE(sim->waitForReplies(1));
    // Two leading blanks cost two ticks with the cell still empty, and the third tick delivers
    // 30.00.
    for (int tick = 1; tick <= 2; ++tick) {
        runWindow(window, 1000);
        EXPECT_TRUE(window->StringGrid1->cells(1, 1).isEmpty()) << "tick " << tick;
    }
    runWindow(window, 1000);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("30.00"));
    // The temperature is requested only once the setpoint reply is complete.
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests().at(1), QByteArray("IN_PV_00"));
}

TEST_F(LaudaBathWindowTest, SilenceRestartsTheBathAndAPortLostMeanwhileIsReportedOncePerSpell)
{
    window->Button1Click();
    pollUntilRequests(3);
    silence();
    const int before = sim->requestCount();
    // Just over ten seconds pass on the clock without an answer, and the handler is called
    // directly so that it sees the gap at once.
    Clock::advanceMs(10001);
    window->BlockTimerTimer();
    // The restart waits until the answer given up on can no longer come.
    EXPECT_FALSE(sim->waitForRequests(before + 1, 50));
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    // The full start: from the setpoint again.
    EXPECT_EQ(sim->requests().last(), QByteArray("IN_SP_00"));
    EXPECT_TRUE(logLines().join(QLatin1Char('|')).contains(QStringLiteral("Restarted: ")));
    // After the restart both rows show -1000 in place of the last readings, so old values cannot
    // pass for current ones.
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("-1000"));

    // The port name now leads to a device that does not exist, so every reopening in the loop
    // fails.
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    for (int i = 0; i < 3; ++i) {
        Clock::advanceMs(10001);
        window->BlockTimerTimer();
        passLateAnswerWait();
        EXPECT_FALSE(window->running());
    }
    // Three failed attempts leave exactly one message.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});

    sim->setSilent(false);
    mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());
    // The stopped window still retries from its timer handler, so it recovers without another
    // Button1Click.
    Clock::advanceMs(10001);
    window->BlockTimerTimer();
    passLateAnswerWait();
    EXPECT_TRUE(window->running());
    const int back = sim->requestCount();
    pollUntilRequests(back + 2);
    EXPECT_GE(sim->requestCount(), back + 2);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).size(), 1);
}

}
