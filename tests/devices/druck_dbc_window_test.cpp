#include "devices/blocks/druck_dbc_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "services/text_tables.h"
#include "sim/text_block_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

class DruckDbcWindowTest : public PlacedInstrumentTest<TDruckDBCWindow, TextBlockSimulator> {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("Druck DBC Calibration Block"),
                        std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::DruckDbc, 25.5, 150));
    }
    QList<QByteArray> requestsFrom(const QByteArray& request) const
    {
        const QList<QByteArray> heard = sim->requests();
        const qsizetype at = heard.indexOf(request);
        return at < 0 ? QList<QByteArray>() : heard.mid(at);
    }
};

TEST_F(DruckDbcWindowTest, TheSerialNumberOnceThenSetpointAndTemperatureInTurn)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Druck DBC Calibration Block - Interface"));
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    pollUntilRequests(5);
    EXPECT_EQ(sim->requests().mid(0, 5),
              (QList<QByteArray>{"*00SN?", "*00OP?", "*00OR?", "*00OP?", "*00OR?"}));
    EXPECT_EQ(window->Label200->caption(), QStringLiteral("Serial No: 1234567"));
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("Address = 1, 9600, n, 8, 1"));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("150,00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("25,50"));
    // Replies are logged as they came, LF CR included; commands are not.
    EXPECT_TRUE(logLines().first().startsWith(QStringLiteral("*00SN=1234567\n\r")));
    EXPECT_TRUE(logLines().filter(QStringLiteral("*00OP?")).isEmpty());
}

// Firmware that leaves the address out of its replies ("SN=1234567", "OR=25.50") answers
// every query all the same: the cycle goes on past the serial number, both rows reach the
// datalogger and stay live, and the block is never taken for silent.
TEST_F(DruckDbcWindowTest, RepliesWithoutTheAddressAnswerTheirQueries)
{
    sim->setBareReplies(true);
    window->Button1Click();
    pollUntilRequests(5);
    EXPECT_EQ(sim->requests().mid(0, 5),
              (QList<QByteArray>{"*00SN?", "*00OP?", "*00OR?", "*00OP?", "*00OR?"}));
    EXPECT_EQ(window->Label200->caption(), QStringLiteral("Serial No: 1234567"));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("150.00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("25.50"));
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), 150);
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 25.5);

    // Longer than the ten seconds after which a block that does not answer is asked again.
    sim->setTemperature(31.25);
    const int before = sim->requestCount();
    for (int i = 0; i < 12; ++i)
        tick();
    EXPECT_GE(sim->requestCount(), before + 10);
    EXPECT_TRUE(logLines().filter(QStringLiteral("Restarted: ")).isEmpty());
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("31.25"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), 150);
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 31.25);
}

TEST_F(DruckDbcWindowTest, OnlyLfThenCrEndsAReply)
{
    sim->setGarbage("*00SN=1234567\r\n");
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));
    runWindow(window, 3000);
    EXPECT_EQ(sim->requestCount(), 1);
    EXPECT_EQ(window->Label200->caption(), QStringLiteral("Data"));
}

TEST_F(DruckDbcWindowTest, ASetpointIsWrittenWithAPointWhilePollingRestsThenTheQueryGoesAgain)
{
    LocaleGuard comma(QLatin1Char(','));
    sim->setAcknowledges(true);
    window->Button1Click();
    pollUntilRequests(3);
    const qint64 before = Clock::monotonicMs();
    typeSetpointInDialog(window, QStringLiteral("37,5"));
    EXPECT_GE(Clock::monotonicMs() - before, 500);
    ASSERT_TRUE(sim->waitForRequests(4));
    EXPECT_EQ(sim->requests().last(), QByteArray("*00OP=37.5"));
    EXPECT_FALSE(window->BlockTimer->enabled());
    ASSERT_TRUE(window->Timer1->enabled());
    ASSERT_TRUE(answered(*sim, *window));
    const QByteArray resumed = sim->requests().at(2);
    window->Timer1Timer();
    EXPECT_EQ(logLines().filter(QStringLiteral("Received: *00OP=37.5")).size(), 1);
    ASSERT_TRUE(sim->waitForRequests(5));
    // The query whose reply the purge dropped goes out again.
    EXPECT_EQ(sim->requests().last(), resumed);
    EXPECT_TRUE(window->BlockTimer->enabled());
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);

    // Unanswered: said so, and polling resumes all the same.
    sim->setAcknowledges(false);
    window->Edit1->setText(QStringLiteral("40"));
    window->Button8Click();
    ASSERT_TRUE(answered(*sim, *window));
    window->Timer1Timer();
    EXPECT_EQ(logLines().last(), QStringLiteral("No reply from unit"));
    EXPECT_TRUE(window->BlockTimer->enabled());
}

// The setpoint command's answer is read through the window's session: the reply of the query
// it put off, coming late, is that query's (an answer owed), and the setpoint goes out and
// is answered after it.
TEST_F(DruckDbcWindowTest, AQuerysLateReplyIsNeverTakenForTheSetpointsAnswer)
{
    sim->setAcknowledges(true);
    window->Button1Click();
    pollUntilRequests(3);
    settle();
    // From the next query on, the block answers only when the test lets it.
    sim->holdReplies(true);
    Clock::advanceMs(window->BlockTimer->interval());
    window->BlockTimer->onTimer();
    settle();
    window->Edit1->setText(QStringLiteral("37.5"));
    window->Button8Click();
    QStringList verdicts;
    for (int i = 0; i < 20 && verdicts.isEmpty(); ++i) {
        // Heard before released, so what went out last is answered too.
        settle();
        const qint64 sent = sim->bytesSentInAll() + sim->releaseRepliesBefore(sim->requestsInAll());
        ASSERT_TRUE(waitUntil([&] { return sim->bytesSentInAll() >= sent; }));
        settle();
        Timer* timer = window->Timer1->enabled() ? window->Timer1 : window->BlockTimer;
        Clock::advanceMs(timer->interval());
        timer->onTimer();
        for (const QString& line : logLines())
            if (line.startsWith(QStringLiteral("Received: ")) || line == QStringLiteral("No reply from unit"))
                verdicts << line;
    }
    ASSERT_EQ(verdicts.size(), 1) << logLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(verdicts.first().startsWith(QStringLiteral("Received: *00OP=37.5"))) << verdicts.first().toStdString();
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    // Polling goes on, each reply in its own row.
    sim->releaseRepliesBefore(sim->requestsInAll());
    sim->holdReplies(false);
    pollUntilRequests(sim->requestCount() + 4);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("37.50"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("25.50"));
}

TEST_F(DruckDbcWindowTest, ASetpointThatCannotBeSentIsRefusedOnceAndPollingGoesOn)
{
    window->Button1Click();
    pollUntilRequests(3);
    for (const QString& text : {QStringLiteral("abc"), QStringLiteral("1") + QString(42, QLatin1Char('0'))}) {
        SCOPED_TRACE(text.toStdString());
        scriptedDialogs().clear();
        window->Edit1->setText(text);
        window->Button8Click();
        window->Button8Click();
        EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
        EXPECT_TRUE(window->BlockTimer->enabled());
        EXPECT_FALSE(window->Timer1->enabled());
        const int before = sim->requestCount();
        pollUntilRequests(before + 2);
        EXPECT_GE(sim->requestCount(), before + 2);
    }
    for (const QByteArray& request : sim->requests())
        EXPECT_FALSE(request.startsWith("*00OP=")) << request.constData();
}

TEST_F(DruckDbcWindowTest, ASetpointFromTheDataloggersCollectionLeavesOneQueryOutstanding)
{
    sim->setAcknowledges(true);
    window->Button1Click();
    pollUntilRequests(3);
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    const QPoint cell = logger->DataGrid->cellRect(7, 1).center();
    logger->DataGridMouseUp(Qt::LeftButton, Qt::NoModifier, cell.x(), cell.y());
    ASSERT_EQ(logger->SetpointChannel, 1);
    CurrentSetpoint = 45;
    logger->SendSetpoint = true;
    for (int i = 0; i < 5 && !window->Timer1->enabled(); ++i) {
        runWindow(window, 1000);
        settle();
    }
    logger->SendSetpoint = false;
    ASSERT_TRUE(window->Timer1->enabled());
    ASSERT_TRUE(answered(*sim, *window));
    // Nothing went out after the setpoint while its answer is awaited.
    EXPECT_EQ(requestsFrom("*00OP=45"), QList<QByteArray>{"*00OP=45"});
    window->Timer1Timer();
    pollUntilRequests(sim->requestCount() + 3);
    const QList<QByteArray> after = requestsFrom("*00OP=45").mid(1);
    ASSERT_GE(after.size(), 3);
    // One query at a time, each answered before the next: they alternate.
    for (int i = 1; i < after.size(); ++i)
        EXPECT_NE(after[i], after[i - 1]);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("45.00"));
}

TEST_F(DruckDbcWindowTest, TenSecondsOfSilenceShowMissingRowsAndAskAgain)
{
    window->Button1Click();
    pollUntilRequests(3);
    silence();
    expectSilenceRestartsWithTheSameRequest();
}

}
