/*
 * Tests the Haake bath window against a simulated bath, from the text of a setpoint command to the
 * grid, the datalogger and the trend. The protocol test needs no window; the others run on a
 * fixture that places the window on COM5 with the simulator at the far end. A test presses Button1
 * to start polling, then ticks the window until the simulator has heard enough requests. It then
 * compares what the simulator heard with what the window shows. Requests are counted before an
 * action, so that only later ones are examined.
 */
#include "devices/baths/haake_bath_window.h"
#include "devices/baths/haake_protocol.h"
#include "forms/forms.h"
#include "interface/setpoint_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "services/text_tables.h"
#include "sim/haake_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(HaakeProtocolTest, SetpointGoesOutInHundredthsWithAtLeastFiveCharacters)
{
    // The value is rounded to hundredths and zero-padded to five characters, a minus sign
    // included: 25.456 gives 2546 and so "02546", while -5 gives -500 and so "-0500".
    const std::pair<const char*, QByteArray> cases[] = {
        {"25", "S  02500\r"},   {"150", "S  15000\r"},  {"-5", "S  -0500\r"},
        {"0.5", "S  00050\r"},  {"25.456", "S  02546\r"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(HaakeProtocol::setpointCommand(QString::fromLatin1(text)), expected) << text;
    // Text that yields no command gives a result that tests false, so a caller has to check it
    // before sending.
    EXPECT_FALSE(HaakeProtocol::setpointCommand(QStringLiteral("abc")));
    EXPECT_FALSE(HaakeProtocol::setpointCommand(QStringLiteral("1e9")));
    // The reply lost its CR and the byte before it; two more characters are not the value.
    EXPECT_EQ(HaakeProtocol::valueText(QStringLiteral("ABCDEF")), QStringLiteral("ABCD"));
}

// Joins a window to a simulated bath reading 21.5 with its setpoint at 30.0. Those two numbers are
// what the grid, label and trend checks expect to find.
class HaakeBathWindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        sim = std::make_unique<HaakeSimulator>(21.5, 30.0);
        ASSERT_TRUE(sim->isOpen());
        bath = placeWindow<THaakeBathWindow>(QStringLiteral("Haake B7 Liquid Bath"), QStringLiteral("COM5"), sim.get());
        ASSERT_NE(bath, nullptr);
    }
    void TearDown() override
    {
        // The window was handed a plain pointer to the simulator, so the base class tears down
        // first and the simulator goes last.
        StartedProgramTest::TearDown();
        sim.reset();
    }

    // Polls until the simulator has heard n requests, ticking the window after each.
    void pollUntilRequests(int n)
    {
        // Twenty rounds at most, so a bath that stops answering cannot hang the test. Running out
        // is not reported here: the caller's own checks must notice that fewer than n requests
        // came.
        for (int i = 0; i < 20 && sim->requestCount() < n; ++i)
            runWindow(bath, 1000);
    }

    std::unique_ptr<HaakeSimulator> sim;
    THaakeBathWindow* bath = nullptr;
};

TEST_F(HaakeBathWindowTest, PolledReadingsReachTheGridAndTheDatalogger)
{
    EXPECT_EQ(bath->Panel2->caption(), QStringLiteral("Thermo Haake Liquid Bath"));
    bath->Button1Click();
    ASSERT_TRUE(bath->running());
    EXPECT_EQ(*bath->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_FALSE(bath->port().rtsRaised());
    pollUntilRequests(3);
    // The two questions alternate. Waiting for the third request leaves time for the answers to
    // the first two to reach the cells checked below.
    EXPECT_EQ(sim->requests().mid(0, 3), (QList<QByteArray>{"F1", "S", "F1"}));
    EXPECT_EQ(bath->StringGrid1->cells(1, 2), QStringLiteral("21.50"));
    EXPECT_EQ(bath->StringGrid1->cells(2, 2), QStringLiteral("CEL"));
    EXPECT_EQ(bath->StringGrid1->cells(1, 1), QStringLiteral("30.00"));
    EXPECT_EQ(bath->Label197->caption(), QStringLiteral("21.50"));
    EXPECT_EQ(bath->Label199->caption(), QStringLiteral("30.00"));

    // Each byte goes out on its own, 20 ms apart on the program's clock.
    const auto bytes = sim->received();
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0].byte, 'F');

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    // Stops here unless both channels exist, because the rows below are read by position: setpoint
    // first, then the measured value, as in the window's grid.
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Bath  Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Bath  Proc Var COM5"));
}

TEST_F(HaakeBathWindowTest, ASetpointFromTheDialogIsWrittenBeforeTheNextPoll)
{
    bath->Button1Click();
    pollUntilRequests(2);
    const int before = sim->requestCount();
    typeSetpointInDialog(bath, QStringLiteral("45.5"));
    EXPECT_EQ(bath->Edit1->text(), QStringLiteral("45.5"));
    // Three more requests leave room for the write and for a poll command after it, wherever in
    // the alternation the setpoint was entered.
    pollUntilRequests(before + 3);
    ASSERT_TRUE(answered(*sim, *bath));
    // Written before the poll command that follows Send, never alone.
    const QList<QByteArray> requests = sim->requests().mid(before);
    // The simulator records requests without their CR. 45.5 becomes 4550 hundredths, padded to
    // 04550.
    const qsizetype written = requests.indexOf("S  04550");
    ASSERT_GE(written, 0);
    ASSERT_GT(requests.size(), written + 1);
    // Either question may be next, depending on which was asked last.
    EXPECT_TRUE(requests[written + 1] == "F1" || requests[written + 1] == "S");
    EXPECT_DOUBLE_EQ(sim->setpoint(), 45.5);
    EXPECT_FALSE(bath->setpointPending());
    // The write is not logged.
    EXPECT_FALSE(bath->Memo1->lines().toStringList().join(QLatin1Char(10)).contains(QStringLiteral("S  04550")));
}

// Five digits of hundredths carry no more than 999.99: a larger value is refused in the
// dialog, which names what the bath takes and stays open with the text selected for the
// correction, instead of closing and leaving the bath to refuse it later.
TEST_F(HaakeBathWindowTest, TheDialogRefusesInPlaceAValueTheCommandCannotCarry)
{
    bath->Button1Click();
    pollUntilRequests(2);
    const QString reason = bath->caption() + QStringLiteral(" takes setpoints from -999.99 to 999.99.");
    const struct {
        const char* typed;
        const char* written;   // null: refused in the dialog
    } cases[] = {
        {"1000", nullptr}, {"99999", nullptr}, {"-1000", nullptr}, {"999.996", nullptr},
        {"999.99", "S  99999"}, {"-999.99", "S  -99999"},
    };
    // The limit applies after rounding: 999.996 becomes 100000 hundredths, six digits, and is
    // refused, while -999.99 keeps five digits behind its sign and passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Messages from the previous case would otherwise be counted in this one.
        scriptedDialogs().clear();
        const QString typed = QString::fromLatin1(c.typed);
        const QString edit1Before = bath->Edit1->text();
        const int before = sim->requestCount();
        bool stayedOpen = false;
        // Queued before the click that opens the dialog, because the click returns only once the
        // dialog has closed. The steps therefore run while it is open, and the locals they capture
        // by reference are still alive.
        QTimer::singleShot(0, SetpointWindow, [&] {
            // The test platform activates no window shown from within a synthetic click.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(SetpointWindow);
            QT_WARNING_POP
            EXPECT_EQ(SetpointWindow->Edit3->selectedText(), SetpointWindow->Edit3->text());
            // With the old text selected, the first key replaces it instead of adding to it.
            QTest::keyClicks(SetpointWindow->Edit3, typed);
            QTest::keyClick(SetpointWindow->Edit3, Qt::Key_Return);
            stayedOpen = SetpointWindow->visible();
            if (!stayedOpen)
                return;
            // Still there to be corrected: typed over at the next key.
            EXPECT_EQ(SetpointWindow->Edit3->text(), typed);
            EXPECT_EQ(SetpointWindow->Edit3->selectedText(), typed);
            EXPECT_EQ(QApplication::focusWidget(), SetpointWindow->Edit3);
            // A refused value leaves the dialog open, so it has to be closed here for the click
            // below to return.
            SetpointWindow->Button2Click();
        });
        const QPoint at = bath->grid->cellRect(1, 1).center();
        bath->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
        ASSERT_FALSE(SetpointWindow->visible());
        pollUntilRequests(before + 3);
        const QList<QByteArray> heard = sim->requests().mid(before);
        if (c.written == nullptr) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
                      QStringList{typed + QStringLiteral(" cannot be sent: ") + reason});
            EXPECT_EQ(bath->Edit1->text(), edit1Before);
            // The two spaces tell a write from the poll question, which is a bare "S".
            for (const QByteArray& request : heard)
                EXPECT_FALSE(request.startsWith("S  ")) << request.constData();
        } else {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(u'|').toStdString();
            EXPECT_TRUE(heard.contains(QByteArray(c.written))) << QByteArrayList(heard).join(' ').constData();
        }
    }
}

TEST_F(HaakeBathWindowTest, ASetpointThatIsNoNumberIsRefusedOnceAndPollingGoesOn)
{
    bath->Button1Click();
    pollUntilRequests(2);
    // Setting the field directly bypasses the dialog's check, so the refusal has to come from the
    // sending side.
    bath->Edit1->setText(QStringLiteral("abc"));
    bath->Button8Click();
    const int before = sim->requestCount();
    pollUntilRequests(before + 2);
    // Comparing the whole list also proves that the message is not repeated on the polls that
    // follow.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{MessageTexts[27].current + QLatin1Char('\n') + bath->caption()});
    for (const QByteArray& request : sim->requests().mid(before))
        EXPECT_FALSE(request.startsWith("S  ")) << request.constData();
    EXPECT_GE(sim->requestCount(), before + 2);
    EXPECT_TRUE(bath->BlockTimer->enabled());

    // A line end pasted into the setpoint never reaches the line.
    bath->Edit1->setText(QStringLiteral("26\rS  09900"));
    bath->Button8Click();
    pollUntilRequests(sim->requestCount() + 2);
    // Had the text been cut at the CR or passed on whole, the setpoint would have moved to 26 or
    // 99. It stays at 30, and a second message joins the one for "abc".
    EXPECT_DOUBLE_EQ(sim->setpoint(), 30.0);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).size(), 2);
}

TEST_F(HaakeBathWindowTest, SilenceResendsTheSameCommandWithARestartLineAndTheRowsReadMissing)
{
    bath->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));
    sim->setSilent(true);
    runWindow(bath, 1000);   // the first answer may already wait
    // The window keeps its last request with the CR, the simulator without it.
    const QByteArray last = bath->lastRequest().chopped(1);
    // The request must have arrived before the count is taken, or its late arrival would pass for
    // the resend.
    ASSERT_TRUE(waitUntil([&] { return sim->requests().last() == last; }));
    const int before = sim->requestCount();
    // One millisecond past ten seconds of silence, so the next tick finds the time-out expired.
    Clock::advanceMs(10001);
    bath->BlockTimerTimer();
    // The same question goes out at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_EQ(sim->requests().last(), last);
    EXPECT_TRUE(bath->Memo1->lines().toStringList().join(QLatin1Char(10)).contains(QStringLiteral("Restarted: ")));
    // -1000 stands for a missing reading. Both rows get it, whichever question went unanswered.
    EXPECT_EQ(bath->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(bath->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
}

TEST_F(HaakeBathWindowTest, TheTrendReadsCellsWithTheLocaleSeparator)
{
    LocaleGuard comma(QLatin1Char(','));
    bath->Button1Click();
    pollUntilRequests(3);
    EXPECT_EQ(bath->StringGrid1->cells(1, 2), QStringLiteral("21,50"));
    ASSERT_GT(bath->trendHistory().rowCount(), 1);
    // The cell's "21,50" has to be read back with the same comma to give 21.5 in the trend.
    EXPECT_DOUBLE_EQ(bath->trendHistory().values(1).back(), 21.5);
}

}
