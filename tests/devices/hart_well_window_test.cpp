#include "devices/baths/hart_well_window.h"
#include "forms/forms.h"
#include "grid_pictures.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "services/text_tables.h"
#include "sim/fluke_well_simulator.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"
#include "support/wait_until.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using SetpointAnswer = SetpointSimulator::SetpointAnswer;

class HartWellTest : public PlacedInstrumentTest<THartWellWindow, HartWellSimulator> {
protected:
    void placeWell(const QString& name = QStringLiteral("Fluke 9142P Well"))
    {
        placeInstrument(name, std::make_unique<HartWellSimulator>(25.0, 30.0));
    }
    // The queries of the last whole cycle heard, from its "s".
    QList<QByteArray> lastCycle() const
    {
        const QList<QByteArray> heard = sim->requests();
        const qsizetype last = heard.lastIndexOf("s");
        const qsizetype first = heard.lastIndexOf("s", last - 1);
        return first < 0 ? QList<QByteArray>() : heard.mid(first, last - first);
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
};

TEST_F(HartWellTest, The9142PollsItsTickedUserChannelsFromTheNextCycleAndLogsThemFromTheNextStart)
{
    placeWell();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 9142P Well"));
    EXPECT_TRUE(window->Button5->visible());
    EXPECT_TRUE(window->CheckBox1->checked());
    window->Button5Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("UserChans"));
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 9142P Well - User Channels"));
    window->Panel1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART Dry-Well - Interface"));

    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'N', 1}));
    EXPECT_FALSE(window->port().rtsRaised());
    pollUntilRequests(5);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"s", "t"}));
    // "t: 25.000 C": the number, and the unit letter.
    EXPECT_EQ(cell(1, 2), QStringLiteral("25.000"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("C"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("30.000"));
    EXPECT_EQ(datalogger()->liveChannelCount(), 2);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 2), QStringLiteral("2 Block  Proc Var COM5"));

    // The tick follows the box at once, the cycle from the next "s", the log column at Start.
    window->CheckBox2->setChecked(true);
    EXPECT_TRUE(cellShowsPicture(*window, 6, 3));
    pollUntilRequests(sim->requestCount() + 7);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"s", "t", "CALC1:DATA?"}));
    // The answer goes whole, less its LF, into row 3; no unit.
    EXPECT_EQ(cell(1, 3), QStringLiteral("25.125"));
    EXPECT_EQ(cell(2, 3), QString());
    EXPECT_EQ(cell(5, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(datalogger()->liveChannelCount(), 2);
    window->Button1Click();
    pollUntilRequests(sim->requestCount() + 4);
    EXPECT_EQ(cell(5, 3), QStringLiteral("TRUE"));
    EXPECT_EQ(cell(5, 4), QStringLiteral("FALSE"));
    ASSERT_EQ(datalogger()->liveChannelCount(), 3);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 3), QStringLiteral("3 Block  Ref Sens COM5"));
}

TEST_F(HartWellTest, TheSmallerModelsPollOnlySetpointAndProcessValue)
{
    placeWell(QStringLiteral("Fluke Dry-Well Calibrator"));
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("HART Dry Well"));
    EXPECT_FALSE(window->Button5->visible());
    EXPECT_FALSE(window->CheckBox1->checked());
    // Boxes that no control shows change nothing.
    window->CheckBox2->setChecked(true);
    window->Button1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke Dry Well - Interface"));
    pollUntilRequests(7);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"s", "t"}));
    EXPECT_EQ(window->trendHistory().rowCount(), 2);
}

TEST_F(HartWellTest, TheLaterOfTwoSetpointsGoesOutWithAPointJustBeforeTheNextPollAndItsAnswerIsPurged)
{
    LocaleGuard comma(QLatin1Char(','));
    placeWell();
    // An answer to the setpoint that would read as a number where the purge missed it.
    sim->answerSetpoints(SetpointAnswer::AtOnce, "99.99\r\n");
    answerDuringWaits(*sim, window);
    window->Button1Click();
    pollUntilRequests(3);
    // The window's real timer would tick in the dialogs' event loops on a slow machine and
    // write the first setpoint before the second is typed: the test gives every tick itself.
    const bool polling = window->pollTimer->enabled();
    window->pollTimer->setEnabled(false);
    typeSetpointInDialog(window, QStringLiteral("36,5"));
    typeSetpointInDialog(window, QStringLiteral("37,5"));
    // The tick that handles the reply in flight writes the setpoint, waits half a second
    // and only then polls.
    qint64 tickTook = 0;
    for (int i = 0; i < 5 && !sim->requests().contains("s=37.5"); ++i) {
        settle();
        waitUntil([this] { return window->port().bytesWaiting() > 0; }, 500);
        Clock::advanceMs(1000);
        const qint64 before = Clock::monotonicMs();
        window->pollTick();
        tickTook = Clock::monotonicMs() - before;
    }
    window->pollTimer->setEnabled(polling);
    EXPECT_GE(tickTook, 500);
    const QList<QByteArray> after = pollPast("s=37.5", 4);
    ASSERT_EQ(after.size(), 4);
    EXPECT_TRUE(after[0] == "s" || after[0] == "t" || after[0].startsWith("CALC")) << after[0].toStdString();
    const QList<QByteArray> heard = sim->requests();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const QByteArray& r) { return r.startsWith("s="); }), 1);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    EXPECT_FALSE(logLines().join(QLatin1Char('|')).contains(QStringLiteral("s=37")));
    for (int row = 1; row <= 2; ++row)
        EXPECT_FALSE(cell(1, row).startsWith(QStringLiteral("99"))) << row;
    EXPECT_EQ(cell(1, 1), QStringLiteral("37,500"));
}

TEST_F(HartWellTest, ASetpointTextTooLongForTheCommandBufferIsRefusedOnceAndPollingGoesOn)
{
    placeWell();
    window->Button1Click();
    pollUntilRequests(2);
    // Refused in the dialog, which says why; typed in the window's own setpoint box, the
    // window refuses it as it sends.
    const QString tooLong = QStringLiteral("1.0000000000000000");   // 18 characters
    EXPECT_FALSE(typeSetpointInDialog(window, tooLong));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{tooLong + QStringLiteral(" cannot be sent: the setpoint command of ") + window->caption()
                          + QStringLiteral(" has no room for it.")});
    scriptedDialogs().clear();
    window->Edit1->setText(tooLong);
    window->Button8Click();
    const int before = sim->requestCount();
    pollUntilRequests(before + 4);
    EXPECT_GE(sim->requestCount(), before + 4);
    EXPECT_FALSE(sim->receivedText().contains("s=1.0"));
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
    typeSetpointInDialog(window, QStringLiteral("1.000000000000000"));    // 17 fit
    pollPast("s=1.000000000000000", 1);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 1.0);
}

TEST_F(HartWellTest, AStartWhileAnAnswerIsOnItsWayBeginsWithNothingOfTheOldCycle)
{
    placeWell();
    window->CheckBox2->setChecked(true);   // the reference probe is read each cycle
    window->Button1Click();
    ASSERT_FALSE(pollPast("CALC1:DATA?", 2).isEmpty());
    for (int i = 0; i < 10 && sim->requests().last() != "t"; ++i)
        tick();
    ASSERT_EQ(sim->requests().last(), QByteArray("t"));
    // The reference probe's answer is late: Start is pressed while it is on its way.
    sim->setSilent(true);
    for (int i = 0; i < 10 && sim->requests().last() != "CALC1:DATA?"; ++i)
        tick();
    ASSERT_EQ(sim->requests().last(), QByteArray("CALC1:DATA?"));
    const int before = sim->requestCount();
    window->Button1Click();
    sim->send("13.300\r\n");
    ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() > 0; }));
    sim->setSilent(false);
    for (int i = 0; i < 4; ++i) {
        tick();
        EXPECT_NE(cell(1, 1), QStringLiteral("13.300")) << i;
        EXPECT_NE(cell(1, 2), QStringLiteral("13.300")) << i;
    }
    EXPECT_EQ(sim->requests().value(before), QByteArray("s"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("30.000"));
}

}
