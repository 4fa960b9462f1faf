/*
 * Checks a window that cycles through the queries "t", "READ?" and "s", where "READ?" is asked
 * only with the R model box ticked and its row logged. The tests shorten and lengthen that cycle
 * while it runs and check that the grid, the trend and the datalogger follow. What the simulator
 * heard is the measure: lastCycle cuts one cycle out of it, and pollUntilAwaiting stops at a
 * chosen query so that a change falls at a known point. placeWell comes before any use of the
 * window or the simulator.
 */
#include "devices/baths/fluke9173_window.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/fluke_well_simulator.h"
#include "support/placed_instrument.h"

#include <gtest/gtest.h>

namespace {

class Fluke9173Test : public PlacedInstrumentTest<TFluke9173Window, HartWellSimulator> {
protected:
    void placeWell(bool rModel)
    {
        // The well reports 21.5, which "t" brings to row 2, and has a setpoint of 30.0, which "s"
        // brings to row 1.
        placeInstrument(QStringLiteral("Fluke 9173 Well"), std::make_unique<HartWellSimulator>(21.5, 30.0));
        window->CheckBox1->setChecked(rModel);
    }
    // The queries of the last whole cycle heard, from its "t".
    QList<QByteArray> lastCycle() const
    {
        const QList<QByteArray> heard = sim->requests();
        const qsizetype last = heard.lastIndexOf("t");
        // The last "t" may open an unfinished cycle, so the one before it is the start: for t,
        // READ?, s, t the indexes are 0 and 3 and three queries are returned.
        const qsizetype first = heard.lastIndexOf("t", last - 1);
        return first < 0 ? QList<QByteArray>() : heard.mid(first, last - first);
    }
    // The tick is drawn and clicked in column 6, while the flag the tests read back is the text in
    // column 5.
    void clickFlag(int row)
    {
        const QPoint at = window->StringGrid1->cellRect(6, row).center();
        window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    // Ticks until the last request heard is `request`: its answer is awaited.
    void pollUntilAwaiting(const QByteArray& request)
    {
        // Before anything is heard the index is -1, for which value() returns an empty array, so
        // the loop goes on. Six rounds cover the three-query cycle twice.
        for (int i = 0; i < 6 && sim->requests().value(sim->requestCount() - 1) != request; ++i)
            pollUntilRequests(sim->requestCount() + 1);
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on.
        ASSERT_EQ(sim->requests().last(), request);
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
};

TEST_F(Fluke9173Test, TheRModelAsksTReadAndSPausingHalfASecondAfterEachReply)
{
    LocaleGuard comma(QLatin1Char(','));
    placeWell(true);
    EXPECT_EQ(window->StringGrid1->rowCount(), 4);
    EXPECT_EQ(cell(0, 3), QStringLiteral("Ref Sens"));
    window->Button1Click();
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke 9173 Well - Interface"));
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    ASSERT_TRUE(sim->waitForRequests(1));
    // Start sends no switch-on command here: the first request is already a query.
    EXPECT_EQ(sim->requests().first(), "t");
    // The reply has to be at the port before the tick, or the pause that follows a reply would not
    // fall into the measured time.
    ASSERT_TRUE(waitUntil([this] { return window->port().bytesWaiting() > 0; }));
    Clock::advanceMs(1000);
    const qint64 before = Clock::monotonicMs();
    window->pollTick();
    EXPECT_GE(Clock::monotonicMs() - before, 500);
    // Seven requests are two cycles of three and the "t" that closes the second.
    pollUntilRequests(7);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"t", "READ?", "s"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("30,000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("21,500"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("21,625"));
    // The logged reply to "t" ends its number with a C, but column 2 stays empty and column 1
    // shows the number alone.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(cell(2, row), QString()) << row;
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("OUT: READ?\r")));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("t:21.500C   (")) && line.endsWith(QLatin1Char(')'));
    })) << log.join(QLatin1Char('|')).toStdString();

    // The datalogger takes value, units and time, not the date.
    ASSERT_EQ(datalogger()->liveChannelCount(), 3);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 3), QStringLiteral("3 Block  Ref Sens COM5"));
    EXPECT_FALSE(cell(4, 2).isEmpty());
    EXPECT_EQ(datalogger()->DataGrid->cells(3, 2), cell(3, 2));
    EXPECT_EQ(datalogger()->DataGrid->cells(4, 2), QString());

    // A setpoint: "s " and the number with a point, logged as typed.
    typeSetpointInDialog(window, QStringLiteral("37,5"));
    pollPast("s 37.5", 1);
    EXPECT_DOUBLE_EQ(sim->setpoint(), 37.5);
    EXPECT_TRUE(logLines().contains(QStringLiteral("Setting: 37,5")));
}

TEST_F(Fluke9173Test, AClickOnTheReferenceRowsTickTakesItOutOfTheCycleAndTheLogAndBack)
{
    placeWell(true);
    window->Button1Click();
    // With "t" awaited, "READ?" is still ahead in the cycle when its row is switched off.
    pollUntilAwaiting("t");
    clickFlag(3);
    EXPECT_EQ(cell(5, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(cell(1, 3), QString());
    // Rows 1 and 2 stay logged whatever is clicked.
    clickFlag(1);
    EXPECT_EQ(cell(5, 1), QStringLiteral("TRUE"));
    pollUntilRequests(sim->requestCount() + 5);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"t", "s"}));
    EXPECT_EQ(datalogger()->liveChannelCount(), 2);

    clickFlag(3);
    EXPECT_EQ(cell(5, 3), QStringLiteral("TRUE"));
    pollUntilRequests(sim->requestCount() + 7);
    EXPECT_EQ(lastCycle(), (QList<QByteArray>{"t", "READ?", "s"}));
    EXPECT_EQ(cell(1, 3), QStringLiteral("21.625"));
}

TEST_F(Fluke9173Test, ACycleShortenedWhileReadIsAwaitedGoesBackToTAndTheTrendFollowsTheGridRows)
{
    placeWell(true);
    window->Button1Click();
    pollUntilAwaiting("READ?");
    // The step the window is waiting on disappears. The next request must be "t", not the "s" that
    // would have followed "READ?".
    window->CheckBox1->setChecked(false);
    EXPECT_EQ(window->StringGrid1->rowCount(), 3);
    // The trend has one row for each grid row below the heading: 3 - 1 = 2 here, and 4 - 1 = 3
    // after the box is ticked again.
    EXPECT_EQ(window->trendHistory().rowCount(), 2);
    const int before = sim->requestCount();
    pollUntilRequests(before + 4);
    EXPECT_EQ(sim->requests().mid(before, 4), (QList<QByteArray>{"t", "s", "t", "s"}));
    // The grid now ends at row 2, and a cell beyond it reads as empty.
    EXPECT_EQ(cell(1, 3), QString());

    // Ticked while running: the grid gains its row, the trend traces and holds it.
    window->CheckBox1->setChecked(true);
    EXPECT_EQ(window->StringGrid1->rowCount(), 4);
    EXPECT_EQ(window->trendHistory().rowCount(), 3);
    // Six requests are two full cycles, so replies to all three queries come in while the row
    // count has to hold.
    for (int reply = 0; reply < 6; ++reply)
        pollUntilRequests(sim->requestCount() + 1);
    EXPECT_EQ(window->trendHistory().rowCount(), 3);
}

TEST_F(Fluke9173Test, AReplySplitOverTwoTicksIsStoredWhole)
{
    placeWell(false);
    window->Button1Click();
    pollUntilRequests(3);
    // "t: 21" now, the rest after the tick.
    sim->setReplySplit(5, 400);
    // Four replies cover the two-query cycle twice, so both kinds of reply arrive split.
    for (int reply = 0; reply < 4; ++reply) {
        const int replies = sim->replyCount();
        ASSERT_TRUE(waitUntil([this] { return window->port().bytesWaiting() >= 5; }));
        // This tick meets the first part of the reply. The second tick runs after the simulator
        // has counted the whole reply as sent, and the cells must then show complete numbers.
        runWindow(window, 1000);
        ASSERT_TRUE(sim->waitForReplies(replies + 1));
        ASSERT_TRUE(answered(*sim, *window));
        runWindow(window, 1000);
        EXPECT_EQ(cell(1, 1), QStringLiteral("30.000"));
        EXPECT_EQ(cell(1, 2), QStringLiteral("21.500"));
    }
}

}
