/*
 * Checks the commands of the VWR bath as plain calls, then runs its window against a simulated
 * bath. The window asks for the setpoint and the temperature in turn; each reply goes to its grid
 * row, the trend and the datalogger, and the log keeps commands, bytes and replies in line order.
 * Tests move forward by counting requests: once a further request has gone out, the reply to the
 * one before has been handled. A new setpoint or a new start has to fit into that same
 * turn-taking.
 */
#include "devices/baths/vwr_bath_window.h"
#include "devices/baths/vwr_protocol.h"
#include "forms/forms.h"
#include "grid_pictures.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/vwr_simulator.h"
#include "support/placed_instrument.h"

#include <gtest/gtest.h>

namespace {

TEST(VwrProtocolTest, CommandsAndTheSetpointInItsBuffer)
{
    // Step 0 asks for the setpoint and step 1 for the temperature. The window tests see these as
    // grid rows 1 and 2.
    EXPECT_EQ(VwrProtocol::pollCommand(0), QByteArray("S ?\r"));
    EXPECT_EQ(VwrProtocol::pollCommand(1), QByteArray("F ?\r"));
    EXPECT_EQ(VwrProtocol::setpointCommand(QStringLiteral("25.5")), QByteArray("S 25.5\r"));
    // An empty text gives no command at all, not an S with nothing behind it.
    EXPECT_EQ(VwrProtocol::setpointCommand(QString()), QByteArray());
    // "S " + text + CR in a 21-byte buffer: 17 characters of setpoint.
    EXPECT_TRUE(VwrProtocol::setpointCommand(QString(17, QLatin1Char('1'))));
    // Seventeen characters make 20 bytes with the S, the space and the CR, and leave one of the 21
    // free. An eighteenth would fill that last one, so the command is refused.
    EXPECT_FALSE(VwrProtocol::setpointCommand(QString(18, QLatin1Char('1'))));
    EXPECT_EQ(VwrProtocol::byteLogLine('C'), QStringLiteral("C   <67>"));
    LocaleGuard comma(QLatin1Char(','));
    // The bath is sent a point even where the locale writes a comma.
    EXPECT_EQ(VwrProtocol::setpointCommand(QStringLiteral("25,5")), QByteArray("S 25.5\r"));
}

class VwrBathWindowTest : public PlacedInstrumentTest<TVWRBathWindow, VwrSimulator> {
protected:
    void SetUp() override
    {
        // The program must be started before an instrument can be placed in it.
        StartedProgramTest::SetUp();
        // The bath stands at 21.5 with its setpoint at 30.0, two different values, so a reply
        // filed in the wrong row shows.
        placeInstrument(QStringLiteral("VWR Water Bath"), std::make_unique<VwrSimulator>(21.5, 30.0));
    }
};

TEST_F(VwrBathWindowTest, SetpointAndTemperatureArePolledInTurnAndReachTheDatalogger)
{
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("VWR Calibration Bath"));
    window->Panel1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("VWR Calibration Bath - Interface"));
    EXPECT_EQ(window->ComboBox2->items().size(), 10);
    EXPECT_EQ(window->Edit1->parent(), window->Panel5);
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    // The third request goes out after the second reply, so both rows are filled by then.
    pollUntilRequests(3);
    EXPECT_EQ(sim->requests().mid(0, 3), (QList<QByteArray>{"S ?", "F ?", "S ?"}));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("30.00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21.50"));
    EXPECT_TRUE(window->StringGrid1->cells(2, 2).isEmpty());
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("21.50"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Bath  Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Bath  Proc Var COM5"));
}

TEST_F(VwrBathWindowTest, TheLogShowsEachCommandEachByteAndEachReplyInTheOrderOfTheLine)
{
    window->Button1Click();
    pollUntilRequests(2);
    QStringList expected{QStringLiteral("S ?\r")};
    // The reply 30.00 with CR and LF is seven bytes. With the command before them, that makes the
    // eight lines compared below.
    for (char byte : QByteArray("30.00\r\n"))
        expected << VwrProtocol::byteLogLine(byte);
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines.mid(0, 8), expected);
    // The time behind the value is checked by its length only, because the clock may have moved on
    // since the line was written.
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("30.00"))
                && lines[8].size() == 5 + timeText(Clock::now()).size()) << lines[8].toStdString();
    EXPECT_EQ(lines[9], QStringLiteral("F ?\r"));
}

TEST_F(VwrBathWindowTest, ReplyTextsShowAsReceivedWithTheLocaleSeparator)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    pollUntilRequests(3);
    // A plain number is a reading on every locale.
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("21,50"));
    EXPECT_DOUBLE_EQ(window->trendHistory().values(1).back(), 21.5);

    // A unit in the reply stays in the value, which then is no reading.
    sim->setUnit("C");
    // Two more requests make sure of one reply with the unit, but not of which row it belongs to,
    // so either row is accepted.
    pollUntilRequests(sim->requestCount() + 2);
    EXPECT_TRUE(window->StringGrid1->cells(1, 1) == QStringLiteral("30,00C")
                || window->StringGrid1->cells(1, 2) == QStringLiteral("21,50C"));
    const int row = window->StringGrid1->cells(1, 1).endsWith(QLatin1Char('C')) ? 1 : 2;
    // Trend series count from 0 and grid rows from 1. The value with a unit is kept in the trend
    // as -1000, the mark for no reading.
    EXPECT_DOUBLE_EQ(window->trendHistory().values(row - 1).back(), -1000);
}

TEST_F(VwrBathWindowTest, ASetpointTypedWithACommaGoesOutWithAPointBeforeTheNextPoll)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    pollUntilRequests(2);
    typeSetpointInDialog(window, QStringLiteral("25,5"));
    const QList<QByteArray> after = pollPast("S 25.5", 1);
    ASSERT_EQ(after.size(), 1);
    // The setpoint can fall at either point of the cycle, so the poll after it may be either
    // query.
    EXPECT_TRUE(after[0] == "S ?" || after[0] == "F ?");
    EXPECT_DOUBLE_EQ(sim->setpoint(), 25.5);
    EXPECT_FALSE(window->setpointPending());
}

TEST_F(VwrBathWindowTest, StartBeginsAgainWithTheSetpointQuery)
{
    window->Button1Click();
    pollUntilRequests(3);
    silence();
    const int before = sim->requestCount();
    sim->setSilent(false);
    window->Button1Click();
    // A poll was awaited: the new start waits until its answer can no longer come.
    EXPECT_FALSE(sim->waitForRequests(before + 1, 50));
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), QByteArray("S ?"));
}

TEST_F(VwrBathWindowTest, TheMarkerIsOnThePolledRowInColumnFiveAndTheTickInColumnSix)
{
    window->Button1Click();
    pollUntilRequests(2);
    // The poll step counts from 0, and row 0 of the grid holds the headings.
    const int polled = window->pollStep() + 1;
    EXPECT_TRUE(cellShowsPicture(*window, 5, polled));
    // With two rows, 3 - polled is the other one: 2 for row 1, and 1 for row 2.
    EXPECT_FALSE(cellShowsPicture(*window, 5, 3 - polled));
    EXPECT_TRUE(cellShowsPicture(*window, 6, 1));
    EXPECT_TRUE(cellShowsPicture(*window, 6, 2));
    EXPECT_EQ(window->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
}

}
