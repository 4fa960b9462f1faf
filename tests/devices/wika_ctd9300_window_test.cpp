#include "devices/blocks/wika_ctd9300_protocol.h"
#include "devices/blocks/wika_ctd9300_window.h"
#include "devices/common/widgets/setpoint_correction_group.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/text_block_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

using namespace WikaCtd9300Protocol;

class WikaCtd9300WindowTest : public PlacedInstrumentTest<TWIKACTD9300Window, TextBlockSimulator> {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        placeInstrument(QStringLiteral("WIKA CTD9300"),
                        std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::WikaCtd9300, 36.95, 37.5));
        // What the well says to "O1" and a setpoint is in the port before the window's waits end.
        answerDuringWaits(*sim, window);
    }
};

TEST_F(WikaCtd9300WindowTest, WithEdit1EmptyItPollsIntoBothRows)
{
    ASSERT_TRUE(window->Edit1->text().isEmpty());
    EXPECT_EQ(window->StringGrid1->rowCount(), 5);
    window->Button9Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->StringGrid1->rowCount(), 3);
    pollUntilRequests(4);
    EXPECT_EQ(sim->requests().mid(0, 4), (QList<QByteArray>{remoteFrame(), pollFrame(), pollFrame(), pollFrame()}));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("37.50"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("36.95"));
    EXPECT_EQ(window->StringGrid1->cells(2, 2), QStringLiteral("C"));
    EXPECT_TRUE(logLines().first().startsWith(QStringLiteral("Starting Interface: ")));
    EXPECT_TRUE(logLines().contains(QStringLiteral("mB 36.95")));
}

TEST_F(WikaCtd9300WindowTest, ASetpointIsO1ThenThreeFrames100MsApartAndOnePollStaysOutstanding)
{
    LocaleGuard comma(QLatin1Char(','));
    sim->setAcknowledges(true);
    window->Button9Click();
    pollUntilRequests(3);
    const qint64 before = Clock::monotonicMs();
    typeSetpointInDialog(window, QStringLiteral("25"));
    pollUntilRequests(sim->requestCount() + 5);
    const QByteArray set = "\x02S25.00\x03";
    const QList<QByteArray> heard = sim->requests();
    const qsizetype at = heard.indexOf(set);
    ASSERT_GE(at, 1);
    EXPECT_EQ(heard.mid(at - 1, 4), (QList<QByteArray>{remoteFrame(), set, set, set}));
    EXPECT_GE(Clock::monotonicMs() - before, 300);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 25);
    EXPECT_TRUE(logLines().contains(QStringLiteral("New setpoint: 25.00  ")));
    // The echoes answered no poll: each answered poll brings exactly one more.
    for (int i = 0; i < 3; ++i) {
        const int count = sim->requestCount();
        tick();
        EXPECT_EQ(sim->requestCount(), count + 1) << i;
        EXPECT_EQ(sim->requests().last(), pollFrame());
    }
}

TEST_F(WikaCtd9300WindowTest, ASetpointThatIsNoNumberIsRefusedAndPollingGoesOn)
{
    window->Button9Click();
    pollUntilRequests(2);
    window->Edit1->setText(QStringLiteral("abc"));
    window->Button8Click();
    pollUntilRequests(sim->requestCount() + 2);
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
    for (const QByteArray& request : sim->requests().mid(1))
        EXPECT_EQ(request, pollFrame());
}

TEST_F(WikaCtd9300WindowTest, TheLogStaysBoundedAndTheReplyBeingReceivedShows)
{
    window->Button9Click();
    pollUntilRequests(40);
    EXPECT_LE(window->Memo1->lines().toStringList().size(), 51);
    sim->setSilent(true);
    answered(*sim, *window);
    tick();
    sim->send("\x02mB 4");
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= 5; }));
    window->CTD9300TimerTimer();
    EXPECT_TRUE(window->Memo2->lines().toStringList().join(QString()).contains(QStringLiteral("mB 4")));
}

TEST_F(WikaCtd9300WindowTest, TenSilentSecondsShowMissingRowsAndPollAgain)
{
    window->Button9Click();
    pollUntilRequests(3);
    sim->setSilent(true);
    answered(*sim, *window);
    tick();
    const int before = sim->requestCount();
    Clock::advanceMs(10500);
    window->CTD9300TimerTimer();
    // The same question goes out again at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), pollFrame());
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(logLines().filter(QStringLiteral("Restarted: ")).size(), 1);
}

// A reply that holds neither reading ("E07") is logged and answered by the next poll at
// once: no row changes, nothing waits for the watchdog, no -1000 reaches the datalogger.
TEST_F(WikaCtd9300WindowTest, AReplyWithNeitherReadingIsLoggedAndTheNextPollFollowsAtOnce)
{
    window->Button9Click();
    pollUntilRequests(4);
    ASSERT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("37.50"));
    sim->answerWith(pollFrame(), "\x02" "E07\x03");
    pollUntilRequests(sim->requestCount() + 2);
    EXPECT_TRUE(logLines().contains(QStringLiteral("E07")));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("37.50"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("36.95"));

    sim->answerWith(pollFrame(), {});
    sim->setSetpoint(40);
    for (int i = 0; i < 6 && window->StringGrid1->cells(1, 1) != QLatin1String("40.00"); ++i)
        tick();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("40.00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("36.95"));
    EXPECT_TRUE(logLines().filter(QStringLiteral("Restarted: ")).isEmpty());
}

// A line that echoes the poll: its own frame, "s" with no value, ahead of the answer. It
// answers nothing; taken for the answer it would empty the setpoint row, and the answer
// behind it would be read after the next poll went out, or not at all.
TEST_F(WikaCtd9300WindowTest, AnEchoOfThePollAnswersNothing)
{
    window->Button9Click();
    pollUntilRequests(4);
    ASSERT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("37.50"));
    sim->holdReplies(true);
    for (int i = 0; i < 3 && sim->oldestHeldReply() < 0; ++i)
        tick();
    ASSERT_GE(sim->oldestHeldReply(), 0);
    const int asked = sim->requestCount();
    sim->send(pollFrame());
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= pollFrame().size(); }));
    tick();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("37.50"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("36.95"));
    // Still awaited: no poll went out for the echo.
    EXPECT_EQ(sim->requestCount(), asked);
    sim->setSetpoint(40);
    sim->holdReplies(false);
    sim->releaseHeldBytes(-1);
    for (int i = 0; i < 6 && window->StringGrid1->cells(1, 1) != QLatin1String("40.00"); ++i)
        tick();
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("40.00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("36.95"));
}

// A well whose every reply comes in parts, 1.2 s of program time apart: the start's purge
// cuts the answer to "O1" and leaves its tail, which answers nothing; each reading is put
// together from its STX to its ETX, stored in its own row and handed to the datalogger.
TEST_F(WikaCtd9300WindowTest, RepliesInPartsAreStoredWholeAndATailWithoutItsStartAnswersNothing)
{
    // STX "O" now, "1" ETX after the pause; a reading in four or five parts.
    sim->setReplySplit(2, 150);
    window->Button9Click();
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    QStringList wrong;
    const auto look = [&] {
        const QString setpoint = window->StringGrid1->cells(1, 1);
        const QString block = window->StringGrid1->cells(1, 2);
        if (!setpoint.isEmpty() && setpoint != QLatin1String("37.50"))
            wrong << QStringLiteral("Setpoint ") + setpoint;
        if (!block.isEmpty() && block != QLatin1String("36.95"))
            wrong << QStringLiteral("Proc Var ") + block;
        // The datalogger shows a row missing only until its first reading.
        for (int row = 1; row <= 2; ++row) {
            const QString logged = logger->DataGrid->cells(1, row);
            const bool read = !window->StringGrid1->cells(1, row).isEmpty();
            if (!logged.isEmpty() && logged.toDouble() != (row == 1 ? 37.5 : 36.95)
                && (read || logged.toDouble() != -1000))
                wrong << QStringLiteral("datalogger row %1: %2").arg(row).arg(logged);
        }
        return setpoint == QLatin1String("37.50") && block == QLatin1String("36.95");
    };
    // Each part is read at the tick after it came, and 1.2 s go by before the next.
    int polls = 0;
    for (int part = 0; part < 40 && polls < 4; ++part) {
        waitUntil([&] { return window->port().bytesWaiting() > 0; }, 1000);
        runWindow(window, 1200, 100);
        look();
        polls = int(sim->requests().count(pollFrame()));
    }
    EXPECT_GE(polls, 4);
    EXPECT_TRUE(look());
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1String(", ")).toStdString();
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 36.95);
    EXPECT_TRUE(logLines().filter(QStringLiteral("Restarted: ")).isEmpty());
}

TEST_F(WikaCtd9300WindowTest, APortThatCannotBeOpenedIsReported)
{
    mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/nonexistent/tty"));
    window->Button9Click();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[14].current + "\n\nCOM5 (/nonexistent/tty): no such device"});
}

TEST_F(WikaCtd9300WindowTest, TheCoefficientFileIsReadAtCreation)
{
    ASSERT_NE(window->corrections(), nullptr);
    EXPECT_EQ(window->corrections()->coefficients(), SetpointCoefficients{});
    writeFile(besideExecutable(QStringLiteral("WIKA9300Coeffs.txt")), "0.1\r\n0.01\r\n1.02\r\n-0.5\r\n");
    auto* other = placeWindow<TWIKACTD9300Window>(QStringLiteral("WIKA CTD9300"), QStringLiteral("COM8"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->corrections()->coefficients(), (SetpointCoefficients{0.1, 0.01, 1.02, -0.5}));
    EXPECT_EQ(other->corrections()->Edit6->text(), QStringLiteral("1.02"));
}

}
