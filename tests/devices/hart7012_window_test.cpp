#include "devices/baths/hart7012_protocol.h"
#include "devices/baths/hart7012_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "services/text_tables.h"
#include "sim/hart7012_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(Hart7012ProtocolTest, TheValueLiesBetweenTheColonAndTheUnitLetter)
{
    struct Case {
        const char* reply;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        {"t:25.437C\n", "25.437", "C"},
        {"s:-10.5F\n", "-10.5", "F"},
        {"25.437C\n", "25.437", "C"},   // no colon: from the first character
        {"\n", "", ""},
    };
    for (const Case& c : cases) {
        const Hart7012Protocol::Reading r = Hart7012Protocol::parseReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.value, QString::fromLatin1(c.value)) << c.reply;
        EXPECT_EQ(r.unit, QString::fromLatin1(c.unit)) << c.reply;
    }
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(Hart7012Protocol::parseReply(QStringLiteral("t:25.437C\n")).value, QStringLiteral("25,437"));
    EXPECT_EQ(Hart7012Protocol::setpointCommand(QStringLiteral("25,5")), QByteArray("s=25.5\r"));
    // The command buffer holds 20 characters.
    EXPECT_TRUE(Hart7012Protocol::setpointCommand(QString(17, QLatin1Char('1'))));
    EXPECT_FALSE(Hart7012Protocol::setpointCommand(QString(18, QLatin1Char('1'))));
}

class Hart7012WindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        sim = std::make_unique<Hart7012Simulator>(25.437, 30.0);
        ASSERT_TRUE(sim->isOpen());
        bath = placeWindow<THart7012Window>(QStringLiteral("Hart 7012 Calibration Bath"), QStringLiteral("COM5"),
                                            sim.get());
        ASSERT_NE(bath, nullptr);
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sim.reset();
    }
    void pollUntilReplies(int n)
    {
        for (int i = 0; i < 20 && sim->replyCount() < n; ++i)
            runWindow(bath, 1000);
        runWindow(bath, 1000);
    }
    // Waits for the answer to what went out and ticks once: one reply handled.
    void handleOneReply(const std::function<void()>& beforeTheTick = {})
    {
        ASSERT_TRUE(waitUntil([this] { return bath->port().bytesWaiting() > 0; }));
        if (beforeTheTick)
            beforeTheTick();
        Clock::advanceMs(1000);
        bath->BlockTimerTimer();
    }
    // A request given up on (a time-out, a Start while it was awaited) may still be answered
    // for a while: the next request goes out at the tick after that wait.
    void passLateAnswerWait()
    {
        ASSERT_TRUE(bath->session().holdingForLateAnswer());
        const int before = sim->requestCount();
        bath->BlockTimerTimer();
        EXPECT_FALSE(sim->waitForRequests(before + 1, 50)) << "a request went out during the wait";
        Clock::advanceMs(bath->session().lateAnswerHoldMs());
        bath->BlockTimerTimer();
    }
    QString log() const { return bath->Memo1->lines().toStringList().join(QLatin1Char('|')); }

    std::unique_ptr<Hart7012Simulator> sim;
    THart7012Window* bath = nullptr;
};

TEST_F(Hart7012WindowTest, RepliesLandInTheRowOfTheStepBeforeAndReachTheDatalogger)
{
    EXPECT_EQ(bath->Panel2->caption(), QStringLiteral("HART 7012 Bath"));
    EXPECT_EQ(bath->Panel5, nullptr);
    EXPECT_EQ(bath->Button5->caption(), QStringLiteral("Controls"));
    bath->Button1Click();
    pollUntilReplies(2);
    EXPECT_EQ(sim->requests().mid(0, 2), (QList<QByteArray>{"t", "s"}));
    EXPECT_EQ(bath->StringGrid1->cells(1, 2), QStringLiteral("25.437"));
    EXPECT_EQ(bath->StringGrid1->cells(2, 2), QStringLiteral("C"));
    EXPECT_EQ(bath->StringGrid1->cells(1, 1), QStringLiteral("30.000"));
    // Commands are not logged; replies are, with their line end and the time right after.
    EXPECT_FALSE(log().contains(QStringLiteral("t\r")));
    EXPECT_TRUE(log().contains(QStringLiteral("t:25.437C\n")));

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Block  Proc Var COM5"));
}

TEST_F(Hart7012WindowTest, StartKeepsTheStepAndRestartsTheTrendCount)
{
    bath->Button1Click();
    // Silent before the second request goes out, so no reply to it can still be on
    // its way when Start sends: what Start sends shows the step it kept.
    handleOneReply([this] { sim->setSilent(true); });
    ASSERT_TRUE(sim->waitForRequests(2));
    const int before = sim->requestCount();
    const QByteArray expected = bath->pollStep() == 0 ? QByteArray("t") : QByteArray("s");
    bath->Button1Click();
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().at(before), expected);

    // One trend point per five replies, counted again from Start.
    sim->setSilent(false);
    bath->Button1Click();
    passLateAnswerWait();
    const int counter = bath->trendHistory().scrollCounter();
    for (int reply = 1; reply <= 10; ++reply) {
        handleOneReply();
        const int points = (bath->trendHistory().scrollCounter() - counter + 20) % 20;
        EXPECT_EQ(points, reply / 5) << "after reply " << reply;
    }
}

TEST_F(Hart7012WindowTest, ASetpointTypedWithACommaGoesOutWithAPointBeforeThePoll)
{
    LocaleGuard comma(QLatin1Char(','));
    bath->Button1Click();
    pollUntilReplies(1);
    const int before = sim->requestCount();
    typeSetpointInDialog(bath, QStringLiteral("25,5"));
    pollUntilReplies(sim->replyCount() + 1);
    const QList<QByteArray> requests = sim->requests().mid(before);
    const qsizetype written = requests.indexOf("s=25.5");
    ASSERT_GE(written, 0);
    ASSERT_GT(requests.size(), written + 1);
    EXPECT_TRUE(requests[written + 1] == "t" || requests[written + 1] == "s");
    EXPECT_DOUBLE_EQ(sim->setpoint(), 25.5);
}

TEST_F(Hart7012WindowTest, SilenceIsRestartedAndTheRowsNoLongerLookLive)
{
    bath->Button1Click();
    pollUntilReplies(2);
    sim->setSilent(true);
    runWindow(bath, 2000);
    const QByteArray lost = bath->lastRequest().chopped(1);
    ASSERT_TRUE(waitUntil([&] { return sim->requests().last() == lost; }));
    const int before = sim->requestCount();
    Clock::advanceMs(10001);
    bath->BlockTimerTimer();
    // The same question goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), lost);
    EXPECT_TRUE(log().contains(QStringLiteral("Restarted: ")));
    EXPECT_EQ(bath->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(bath->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 2).toDouble(), -1000);
}

}
