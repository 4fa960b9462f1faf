#include "devices/blocks/selbryn_window.h"
#include "devices/blocks/selbryn_protocol.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/text_block_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace {

class SelbrynWindowTest : public PlacedInstrumentTest<TSelbrynWindow, TextBlockSimulator> {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("Dravenor Selbryn"),
                        std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::Selbryn, 25.123, 150));
    }
    static constexpr const char* gt = "\x02GT";
    static constexpr const char* pg = "\x02PG";
};

TEST_F(SelbrynWindowTest, StartAsksGtFirstThenGtAndPgInTurnIntoTheirRows)
{
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Dravenor Calibration Block"));
    window->Button9Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->receivedText(), QByteArray("\x02GT\r\n"));
    pollUntilRequests(4);
    EXPECT_EQ(sim->requests().mid(0, 4), (QList<QByteArray>{gt, pg, gt, pg}));
    // The nine characters from the sixth, spaces kept.
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral(" 25.123  "));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QStringLiteral("C"));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral(" 150.000 "));
    EXPECT_EQ(logLines().first(), QStringLiteral("<2>GT<13><10>"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("GT<32><61><32><32>25.123<32><32>"))) << logLines().join(" | ").toStdString();
    // The row whose query goes out next.
    EXPECT_EQ(window->Label196->caption(), sim->requests().last() == gt ? QStringLiteral("2") : QStringLiteral("1"));
}

TEST_F(SelbrynWindowTest, APendingSetpointTakesThePlaceOfTheNextQuery)
{
    sim->setAcknowledges(true);
    window->Button9Click();
    pollUntilRequests(2);
    window->Edit1->setText(QStringLiteral("37.5"));
    window->Button8Click();
    const QList<QByteArray> after = pollPast("\x02ST0+37.50000", 1);
    ASSERT_EQ(after.size(), 1);
    // The query the setpoint put off follows its answer.
    const QList<QByteArray> all = sim->requests();
    const QByteArray before = all.at(all.indexOf("\x02ST0+37.50000") - 1);
    EXPECT_EQ(after[0], before == gt ? QByteArray(pg) : QByteArray(gt));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    EXPECT_FALSE(window->setpointPending());
}

TEST_F(SelbrynWindowTest, ASetpointThatCannotBeSentIsRefusedOnceAndTheNextQueryStillGoes)
{
    window->Button9Click();
    pollUntilRequests(2);
    for (const QString& text : {QStringLiteral("abc"), QStringLiteral("12345678")}) {
        SCOPED_TRACE(text.toStdString());
        scriptedDialogs().clear();
        window->Edit1->setText(text);
        window->Button8Click();
        const int before = sim->requestCount();
        pollUntilRequests(before + 2);
        const QList<QByteArray> later = sim->requests().mid(before);
        ASSERT_GE(later.size(), 2);
        for (const QByteArray& request : later)
            EXPECT_TRUE(request == gt || request == pg) << request.constData();
        EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
    }
}

TEST_F(SelbrynWindowTest, TenSecondsOfSilenceShowMissingRowsAndAskAgain)
{
    window->Button9Click();
    pollUntilRequests(3);
    silence();
    const QByteArray unanswered = sim->requests().last();
    const int before = sim->requestCount();
    Clock::advanceMs(9000);
    window->BlockTimerTimer();
    EXPECT_FALSE(sim->waitForRequests(before + 1, 100));
    Clock::advanceMs(1500);
    window->BlockTimerTimer();
    // The same question goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), unanswered);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_TRUE(logLines().filter(QStringLiteral("Restarted: ")).size() == 1);

    // A setpoint the silent block never answered goes out again.
    window->Edit1->setText(QStringLiteral("40"));
    window->Button8Click();
    sim->setSilent(false);
    Clock::advanceMs(10500);
    window->BlockTimerTimer();
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(before + 2));
    EXPECT_EQ(sim->requests().last(), QByteArray("\x02ST0+40.00000"));
}

// A line that echoes what the window sends brings each command back ahead of its answer,
// in the same read: the command's own letters are no answer. Taken for one, the row would
// be blanked and the next query sent before the answer behind it was read.
TEST_F(SelbrynWindowTest, ACommandHeardBackAnswersNothing)
{
    struct Case {
        const char* asked;
        const char* answer;   // its log line
        int row;              // the row it fills; 0: none
        const char* value;
    };
    const Case cases[] = {{gt, "GT<32><61><32><32>25.123<32><32>", 2, " 25.123  "},
                          {pg, "PG<32><32>150.000<32>", 1, " 150.000 "},
                          {"\x02ST0+37.50000", "OK", 0, ""}};
    sim->setAcknowledges(true);
    window->Button9Click();
    pollUntilRequests(2);
    sim->holdReplies(true);
    // The answer held comes and is read; the query after it is heard, its answer held.
    const auto answerAndAskNext = [&] {
        const int asked = sim->requestsInAll();
        const qint64 released = sim->releaseHeldBytes(-1);
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= released; }));
        runWindow(window, 1000);
        ASSERT_TRUE(waitUntil([&] { return sim->requestsInAll() > asked && sim->heldReplyBytes(asked) > 0; }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        if (c.row == 0) {
            window->Edit1->setText(QStringLiteral("37.5"));
            window->Button8Click();
        }
        for (int i = 0; i < 4 && sim->requests().last() != c.asked; ++i)
            answerAndAskNext();
        ASSERT_EQ(sim->requests().last(), QByteArray(c.asked));
        if (c.row > 0)
            window->StringGrid1->setCell(1, c.row, QString());
        window->Memo1->lines().clear();
        const QByteArray echo = c.asked + QByteArray("\r\n");
        const int asked = sim->requestsInAll();
        sim->send(echo);
        const qint64 released = sim->releaseHeldBytes(-1);
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= released + echo.size(); }));
        runWindow(window, 1000);
        // The cycle goes on: the next query is heard, its answer held.
        ASSERT_TRUE(waitUntil([&] { return sim->requestsInAll() > asked && sim->heldReplyBytes(asked) > 0; }));
        if (c.row > 0) {
            EXPECT_EQ(window->StringGrid1->cells(1, c.row).toStdString(), c.value);
        }
        // The echo is logged and dropped; the answer behind it is read as the answer.
        const QStringList lines = logLines();
        const qsizetype heardBack = lines.indexOf(SelbrynProtocol::logText(c.asked));
        ASSERT_GE(heardBack, 0) << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(lines.mid(heardBack + 1).contains(QString::fromLatin1(c.answer))) << lines.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(SelbrynWindowTest, APortThatCannotBeOpenedIsReportedWithTheBlocksOwnWarning)
{
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button9Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{QStringLiteral("The serial port identifier is invalid or unsupported.\n\n"
                                         "COM5 (/nonexistent/tty): no such device")});
    EXPECT_FALSE(window->running());
    EXPECT_EQ(sim->requestCount(), 0);
}

}
