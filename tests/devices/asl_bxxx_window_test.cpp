#include "devices/blocks/asl_bxxx_window.h"
#include "forms/forms.h"
#include "grid_pictures.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/text_block_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

class AslBxxxWindowTest : public PlacedInstrumentTest<TASLBxxxWindow, TextBlockSimulator> {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("ASL Bxxx Block"),
                        std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::AslB, 25.123, 150));
        sim->setAcknowledges(true);
        // The block's echoes of a setpoint are in the port before the window's waits end.
        answerDuringWaits(*sim, window);
    }
    QList<QByteArray> requestsFrom(const QByteArray& request) const
    {
        const QList<QByteArray> heard = sim->requests();
        const qsizetype at = heard.indexOf(request);
        return at < 0 ? QList<QByteArray>() : heard.mid(at);
    }
    // Its commands end in "*", which the harness's settle does not know: ticks until the
    // block has answered n requests.
    void pollUntilRequests(int n)
    {
        for (int i = 0; i < 30 && sim->requestCount() < n; ++i) {
            runWindow(window, 1000);
            answered(*sim, *window);
        }
    }
    // The block falls silent; what it answered before is handled.
    void fallSilent()
    {
        sim->setSilent(true);
        answered(*sim, *window);
        runWindow(window, 1000);
        answered(*sim, *window);
    }
    // Replies held from now on; ticks until the one held first is the measurement's answer.
    void holdTheMeasurementsAnswer()
    {
        sim->holdReplies(true);
        for (int i = 0; i < 4 && (sim->oldestHeldReply() < 0 || sim->requests().value(sim->oldestHeldReply()) != "L01M?"); ++i) {
            if (sim->oldestHeldReply() >= 0)
                sim->releaseHeldBytes(-1);
            runWindow(window, 500);
            answered(*sim, *window);
        }
        ASSERT_EQ(sim->requests().value(sim->oldestHeldReply()), QByteArray("L01M?"));
    }
    void releaseEverythingHeld()
    {
        while (sim->oldestHeldReply() >= 0)
            sim->releaseHeldBytes(-1);
        sim->holdReplies(false);
    }
    ::testing::AssertionResult rowsShow(const QString& setpoint, const QString& measurement) const
    {
        const QString shown[] = {window->stringgrid1->cells(1, 1), window->stringgrid1->cells(1, 2)};
        if (shown[0] == setpoint && shown[1] == measurement)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "setpoint row " << shown[0].toStdString() << ", measurement row "
                                             << shown[1].toStdString();
    }
    // Ticks, each with what the block answered by then read; a setpoint row showing the
    // measurement is one filed in the wrong row, and fails the test.
    void tickWatchingTheSetpointRow(int ticks)
    {
        QStringList wrong;
        for (int i = 0; i < ticks; ++i) {
            runWindow(window, 500);
            answered(*sim, *window);
            if (window->stringgrid1->cells(1, 1) == QStringLiteral("25.1"))
                wrong << QStringLiteral("Setpoint shows 25.1 at %1").arg(i);
        }
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    }
    int restartLines() const { return int(logLines().filter(QStringLiteral("Interface re-started  ")).size()); }
};

TEST_F(AslBxxxWindowTest, SetpointAndMeasurementQueriesInTurnAt4800SevenEvenOne)
{
    EXPECT_EQ(window->stringgrid1->objectName(), QStringLiteral("stringgrid1"));
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{4800, 7, 'E', 1}));
    pollUntilRequests(4);
    EXPECT_EQ(sim->requests().mid(0, 4), (QList<QByteArray>{"L01S?", "L01M?", "L01S?", "L01M?"}));
    EXPECT_TRUE(rowsShow(QStringLiteral("150"), QStringLiteral("25.1")));
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("1500"));
    // The marker, in column 5, names the row whose reply is awaited.
    const int awaited = sim->requests().last() == "L01S?" ? 1 : 2;
    EXPECT_EQ(window->Label196->caption(), QString::number(awaited));
    EXPECT_TRUE(cellShowsPicture(*window, 5, awaited));
    EXPECT_TRUE(cellShowsPicture(*window, 6, 1));
    EXPECT_TRUE(cellShowsPicture(*window, 6, 2));
    // Commands are not logged; a reply is, between two spaces each side, then the time.
    EXPECT_TRUE(logLines().first().startsWith(QStringLiteral("  L01S:150010  "))) << logLines().first().toStdString();
}

TEST_F(AslBxxxWindowTest, ASetpointIsWrittenConfirmedAndPollingBeginsAgainWithTheSetpointQuery)
{
    window->Button1Click();
    pollUntilRequests(3);
    const qint64 before = Clock::monotonicMs();
    typeSetpointInDialog(window, QStringLiteral("99.96"));
    EXPECT_GE(Clock::monotonicMs() - before, 400);
    pollUntilRequests(sim->requestCount() + 2);
    const QList<QByteArray> from = requestsFrom("L01S#10001");
    ASSERT_GE(from.size(), 4);
    EXPECT_EQ(from.mid(0, 4), (QList<QByteArray>{"L01S#10001", "L01SI", "L01S?", "L01M?"}));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 100);
    // Neither echo was taken for a reading: the setpoint row holds the setpoint read back.
    EXPECT_EQ(window->stringgrid1->cells(1, 1), QStringLiteral("100"));
}

TEST_F(AslBxxxWindowTest, SetpointsTheBlockCannotCarryAreRefused)
{
    window->Button1Click();
    pollUntilRequests(2);
    window->Edit1->setText(QStringLiteral("1000"));
    window->Button8Click();
    EXPECT_EQ(logLines().filter(QStringLiteral("Setpoint out of range, not sent: 1000")).size(), 1);
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
    window->Edit1->setText(QStringLiteral("abc"));
    window->Button8Click();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
    pollUntilRequests(sim->requestCount() + 2);
    for (const QByteArray& request : sim->requests())
        EXPECT_TRUE(request == "L01S?" || request == "L01M?") << request.constData();
}

TEST_F(AslBxxxWindowTest, ASetpointFromTheDataloggersCollectionLeavesOneQueryOutstanding)
{
    window->Button1Click();
    pollUntilRequests(3);
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 ASL Block  Setpoint COM5"));
    const QPoint cell = logger->DataGrid->cellRect(7, 1).center();
    logger->DataGridMouseUp(Qt::LeftButton, Qt::NoModifier, cell.x(), cell.y());
    CurrentSetpoint = 45;
    logger->SendSetpoint = true;
    for (int i = 0; i < 10 && !sim->requests().contains("L01SI"); ++i)
        pollUntilRequests(sim->requestCount() + 1);
    logger->SendSetpoint = false;
    pollUntilRequests(sim->requestCount() + 4);
    const QList<QByteArray> after = requestsFrom("L01SI").mid(1);
    ASSERT_GE(after.size(), 4);
    EXPECT_EQ(after[0], QByteArray("L01S?"));
    // One query at a time, each answered before the next: they alternate.
    for (int i = 1; i < after.size(); ++i)
        EXPECT_NE(after[i], after[i - 1]);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 45);
}

// A line that is no reading (the query coming back, noise) comes just ahead of the answer's
// head: taken for the answer, it sends the next query, the head is left behind and the
// answer's digits, coming alone, are taken for the next query's: each row the other's value.
TEST_F(AslBxxxWindowTest, AStrayLineAheadOfASplitAnswerLeavesEachRowItsOwnValue)
{
    for (const QByteArray& stray : {QByteArray("L01M?*\r\n"), QByteArray("#?~noise*\r\n")}) {
        SCOPED_TRACE(stray.toStdString());
        window->Button1Click();
        pollUntilRequests(sim->requestCount() + 3);
        ASSERT_TRUE(rowsShow(QStringLiteral("150"), QStringLiteral("25.1")));
        // The measurement query goes out; its answer is held.
        ASSERT_NO_FATAL_FAILURE(holdTheMeasurementsAnswer());
        // The stray line and "L01M:" in one read, the digits a tick later.
        sim->send(stray);
        sim->releaseHeldBytes(5);
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= stray.size() + 5; }));
        QStringList wrong;
        const auto own = [&] { return rowsShow(QStringLiteral("150"), QStringLiteral("25.1")); };
        for (int i = 0; i < 24 && (i < 4 || !own()); ++i) {
            runWindow(window, 500);
            if (i == 1) {
                // The digits, at the port before the next tick.
                sim->releaseHeldBytes(-1);
                ASSERT_TRUE(answered(*sim, *window));
            }
            if (i > 1) {
                sim->holdReplies(false);
                answered(*sim, *window);
            }
            if (window->stringgrid1->cells(1, 1) == QStringLiteral("25.1"))
                wrong << QStringLiteral("Setpoint shows 25.1 at %1").arg(i);
        }
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(own());
    }
}

TEST_F(AslBxxxWindowTest, FiveSecondsOfSilenceRestartOncePerPeriod)
{
    // A block that names the query in its answers is asked again at once: the answer given
    // up on, should it still come, is refused by the other query's check. Bare answers would
    // pass either: the restart's first query waits until that answer can no longer come.
    for (const bool bare : {true, false}) {
        SCOPED_TRACE(bare ? "bare answers" : "named answers");
        sim->setSilent(false);
        sim->setBareReplies(bare);
        window->Button1Click();
        pollUntilRequests(sim->requestCount() + 3);
        fallSilent();
        const int restartsBefore = restartLines();
        for (int period = 1; period <= 2; ++period) {
            SCOPED_TRACE(period);
            const int before = sim->requestCount();
            Clock::advanceMs(4000);
            window->BlockTimerTimer();
            EXPECT_EQ(restartLines(), restartsBefore + period - 1);
            Clock::advanceMs(1500);
            window->BlockTimerTimer();
            EXPECT_EQ(restartLines(), restartsBefore + period);
            if (bare) {
                window->BlockTimerTimer();
                EXPECT_FALSE(sim->waitForRequests(before + 1, 50));
                passLateAnswerWait();
            }
            ASSERT_TRUE(sim->waitForRequests(before + 1));
            EXPECT_EQ(sim->requests().last(), QByteArray("L01S?"));
            EXPECT_EQ(window->stringgrid1->cells(1, 1), QStringLiteral("-1000"));
            EXPECT_EQ(window->stringgrid1->cells(1, 2), QStringLiteral("-1000"));
        }
    }
}

// The measurement's answer comes only after the watchdog gave it up and the restart asked for
// the setpoint: named, it is refused, and each row shows its own value again within a cycle.
TEST_F(AslBxxxWindowTest, AMeasurementAnsweredAfterTheRestartIsNeverFiledAsTheSetpoint)
{
    window->Button1Click();
    pollUntilRequests(3);
    ASSERT_TRUE(rowsShow(QStringLiteral("150"), QStringLiteral("25.1")));
    ASSERT_NO_FATAL_FAILURE(holdTheMeasurementsAnswer());
    const int before = sim->requestCount();
    Clock::advanceMs(5500);
    window->BlockTimerTimer();
    ASSERT_EQ(restartLines(), 1);
    // Asked at once, not a late-answer wait later.
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), QByteArray("L01S?"));
    // The measurement's answer, then the setpoint's, in one read.
    releaseEverythingHeld();
    ASSERT_TRUE(answered(*sim, *window));
    QStringList wrong;
    for (int i = 0; i < 6 && window->stringgrid1->cells(1, 2) != QStringLiteral("25.1"); ++i) {
        runWindow(window, 500);
        answered(*sim, *window);
        if (window->stringgrid1->cells(1, 1) != QStringLiteral("150") && window->stringgrid1->cells(1, 1) != QStringLiteral("-1000"))
            wrong << window->stringgrid1->cells(1, 1);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(rowsShow(QStringLiteral("150"), QStringLiteral("25.1")));
    EXPECT_EQ(restartLines(), 1);
}

// A Start while the measurement's answer is half read drops its head: its digits and code,
// coming alone while the setpoint is asked, are no reading of a block that names its answers.
TEST_F(AslBxxxWindowTest, TheTailOfAnAnswerCutByAStartIsNoReading)
{
    window->Button1Click();
    pollUntilRequests(3);
    ASSERT_EQ(window->stringgrid1->cells(1, 2), QStringLiteral("25.1"));
    ASSERT_NO_FATAL_FAILURE(holdTheMeasurementsAnswer());
    // "L01M:" is read, then Start.
    sim->releaseHeldBytes(5);
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= 5; }));
    runWindow(window, 500);
    const int before = sim->requestCount();
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), QByteArray("L01S?"));
    releaseEverythingHeld();
    tickWatchingTheSetpointRow(8);
    EXPECT_TRUE(rowsShow(QStringLiteral("150"), QStringLiteral("25.1")));
}

// Another block on the port, one that answers bare: its first two readings may be refused (the
// tail of a named answer comes once), each at the cost of a restart; from then on it is read.
TEST_F(AslBxxxWindowTest, ABlockAnsweringBareAfterOneThatNamedItsAnswersIsReadAgain)
{
    window->Button1Click();
    pollUntilRequests(3);
    ASSERT_EQ(window->stringgrid1->cells(1, 1), QStringLiteral("150"));
    sim->setBareReplies(true);
    sim->change([](TextBlockInstrument& m) {
        m.setpoint = 160;
        m.temperature = 30.2;
    });
    for (int i = 0; i < 40 && window->stringgrid1->cells(1, 2) != QStringLiteral("30.2"); ++i) {
        runWindow(window, 500);
        answered(*sim, *window);
        passLateAnswerWait();
    }
    EXPECT_TRUE(rowsShow(QStringLiteral("160"), QStringLiteral("30.2")));
    EXPECT_LE(restartLines(), 2);
}

TEST_F(AslBxxxWindowTest, APortLostAtARestartIsReportedOnceAndTakenAgainWhenItComesBack)
{
    window->Button1Click();
    pollUntilRequests(2);
    fallSilent();
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    for (int i = 0; i < 3; ++i) {
        Clock::advanceMs(5500);
        window->BlockTimerTimer();
        passLateAnswerWait();
    }
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
    EXPECT_EQ(restartLines(), 3);
    mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());
    sim->setSilent(false);
    const int before = sim->requestCount();
    Clock::advanceMs(5500);
    window->BlockTimerTimer();
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), QByteArray("L01S?"));
    EXPECT_EQ(scriptedDialogs().texts().size(), 1);
}

}
