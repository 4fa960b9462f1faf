#include "devices/baths/kambic_bath_window.h"
#include "devices/baths/kambic_protocol.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/kambic_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using KambicProtocol::ReplyFormat;

TEST(KambicProtocolTest, ValuesAreCutBetweenTheMarkersOfTheChosenFormat)
{
    const struct {
        ReplyFormat format;
        const char* reply;
        const char* measured;
        const char* set;
    } cases[] = {
        {ReplyFormat::New, "T=25.01 Tset=25.00 PWR=40\r\n", "25.01", "25.00"},
        {ReplyFormat::Old, "Tm=37.001 Ts=37.0\r\n", "37.001", "37.0"},
        {ReplyFormat::New, "T=-5.10 Tset=-5.00 PWR=100", "-5.10", "-5.00"},
        // The other format's reply: nothing, or the reply up to its CR.
        {ReplyFormat::New, "Tm=37.001 Ts=37.0\r\n", "", ""},
        {ReplyFormat::Old, "T=25.01 Tset=25.00 PWR=40\r\n", "", "25.01Tset=25.00PWR=40"},
        {ReplyFormat::New, "", "", ""},
    };
    for (const auto& c : cases) {
        const KambicProtocol::Temperatures t = KambicProtocol::temperatures(QString::fromLatin1(c.reply), c.format);
        EXPECT_EQ(t.measured, QString::fromLatin1(c.measured)) << c.reply;
        EXPECT_EQ(t.set, QString::fromLatin1(c.set)) << c.reply;
    }
    LocaleGuard comma(QLatin1Char(','));
    const KambicProtocol::Temperatures t = KambicProtocol::temperatures(QStringLiteral("T=25.01 Tset=25.00 PWR=40"), ReplyFormat::New);
    EXPECT_EQ(t.measured, QStringLiteral("25,01"));
    EXPECT_EQ(t.set, QStringLiteral("25,00"));
}

TEST(KambicProtocolTest, SetpointsGoOutWithTwoDecimalsAndAPointWhateverTheLocale)
{
    EXPECT_EQ(KambicProtocol::setpointCommand(QStringLiteral("25")), QByteArray("SETTEMP=25.00\n"));
    EXPECT_EQ(KambicProtocol::setpointCommand(QStringLiteral("-12.5")), QByteArray("SETTEMP=-12.50\n"));
    EXPECT_EQ(KambicProtocol::setpointCommand(QStringLiteral("abc")), std::nullopt);
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(KambicProtocol::setpointCommand(QStringLiteral("37,5")), QByteArray("SETTEMP=37.50\n"));
}

class KambicBathTest : public StartedProgramTest {
protected:
    // One tick of Timer1 once the bath's answer has begun to arrive (0: silent).
    static void tick(TKambicBathWindow* w, int waitMs = 3000)
    {
        Clock::advanceMs(w->Timer1->interval());
        if (waitMs > 0)
            waitUntil([w] { return w->port().bytesWaiting() >= 15; }, waitMs);
        w->Timer1Timer();
    }
    static QString row(TKambicBathWindow* w, int r)
    {
        QStringList cells;
        for (int col = 1; col <= 2; ++col)
            cells << w->StringGrid1->cells(col, r);
        return cells.join(QLatin1Char('|'));
    }
    TKambicBathWindow* startOn(KambicSimulator& sim)
    {
        auto* w = placeWindow<TKambicBathWindow>(QStringLiteral("Kambic OB Bath"), QStringLiteral("COM3"), &sim);
        if (w)
            w->Button9Click();
        return w;
    }
};

TEST_F(KambicBathTest, AloneOnTheBenchItIsLoggedAndTakesTheDataloggersSetpoint)
{
    KambicSimulator sim(25.01, 25.0);
    TKambicBathWindow* w = startOn(sim);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Kambic OB Bath"));
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests(), QList<QByteArray>{"TXD"});
    tick(w);
    const QString degrees = QChar(0xB0) + QStringLiteral("C");
    EXPECT_EQ(row(w, 1), QStringLiteral("25.00|") + degrees);
    EXPECT_EQ(row(w, 2), QStringLiteral("25.01|") + degrees);
    EXPECT_FALSE(w->StringGrid1->cells(3, 2).isEmpty());
    EXPECT_FALSE(w->StringGrid1->cells(4, 2).isEmpty());
    EXPECT_TRUE(w->Memo1->lines().toStringList().join(QLatin1Char('\n')).contains(QStringLiteral("T=25.01 Tset=25.00 PWR=40")));

    // Handed over at every reply: its rows are in the live channel grid.
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Bath  Setpoint COM3"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 25.01);

    // The datalogger's setpoint reaches it through that hand-over.
    const QPoint cell = logger->DataGrid->cellRect(7, 1).center();
    logger->DataGridMouseUp(Qt::LeftButton, Qt::NoModifier, cell.x(), cell.y());
    ASSERT_EQ(logger->SetpointChannel, 1);
    CurrentSetpoint = 30;
    logger->SendSetpoint = true;
    tick(w);
    tick(w);
    logger->SendSetpoint = false;
    EXPECT_EQ(sim.requests().count("SETTEMP=30.00"), 1);
    EXPECT_DOUBLE_EQ(sim.setpoint(), 30.0);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("30.00"));

    typeSetpointInDialog(w, QStringLiteral("37.5"));
    tick(w);
    EXPECT_TRUE(waitUntil([&] { return sim.requests().contains("SETTEMP=37.50"); }));

    // A text that is no number is reported and sends nothing; the polls go on.
    w->Edit1->setText(QStringLiteral("abc"));
    w->Button8Click();
    tick(w);
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[27].current + QLatin1Char('\n') + w->caption()});
    EXPECT_TRUE(waitUntil([&] { return sim.requests().size() >= 2 && sim.requests().last() == "TXD"; }));
    const QList<QByteArray> requests = sim.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const QByteArray& r) { return r.startsWith("SETTEMP"); }), 2);
    EXPECT_TRUE(w->Timer1->enabled());
}

// A bath that answers later than the tick: the quiet second asks the same again at once, and
// a setpoint typed meanwhile goes out with the poll after the late answer, not a hold later.
TEST_F(KambicBathTest, ASetpointTypedWhileTheBathAnswersLateGoesOutWithTheNextPoll)
{
    KambicSimulator sim(25.01, 25.0);
    TKambicBathWindow* w = startOn(sim);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 20; }));
    sim.holdReplies(true);
    tick(w);   // the first answer read; the next poll's answer is late
    ASSERT_TRUE(sim.waitForRequests(2));
    tick(w, 0);   // quiet: the same poll again at once
    ASSERT_TRUE(sim.waitForRequests(3));
    typeSetpointInDialog(w, QStringLiteral("37.5"));
    const qint64 sent = sim.bytesSentInAll() + sim.releaseRepliesBefore(sim.requestsInAll());
    ASSERT_TRUE(waitUntil([&] { return sim.bytesSentInAll() >= sent; }));
    sim.holdReplies(false);
    tick(w);   // the late answer, then the setpoint
    EXPECT_TRUE(waitUntil([&] { return sim.requests().contains("SETTEMP=37.50"); }));
    EXPECT_EQ(row(w, 2).left(6), QStringLiteral("25.01|"));
}

TEST_F(KambicBathTest, ASilentSecondKeepsTheReadingsAndTheNextPollGoesOut)
{
    KambicSimulator sim(25.01, 25.0);
    TKambicBathWindow* w = startOn(sim);
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() >= 20; }));
    sim.setSilent(true);
    tick(w);
    const QString stamped = w->StringGrid1->cells(3, 2);
    const auto polls = [&sim] { return sim.receivedText().count("TXD\n"); };
    ASSERT_TRUE(waitUntil([&] { return polls() == 2; }));
    tick(w, 0);
    EXPECT_EQ(row(w, 2).left(6), QStringLiteral("25.01|"));
    EXPECT_EQ(w->StringGrid1->cells(3, 2), stamped);
    EXPECT_EQ(w->Memo1->lines().toStringList().last(), QString());
    // The same poll goes out again at once: whichever answer comes first answers it.
    EXPECT_TRUE(waitUntil([&] { return polls() == 3; }));
    EXPECT_EQ(row(w, 2).left(6), QStringLiteral("25.01|"));
    EXPECT_EQ(w->StringGrid1->cells(3, 2), stamped);
    EXPECT_TRUE(w->Timer1->enabled());
}

TEST_F(KambicBathTest, TheEchoOfItsPollIsNoAnswerAndSendsNoPollOfItsOwn)
{
    // A line that echoes: each poll comes back ahead of its answer, and "TXD" begins with a
    // T as the answers do.
    KambicSimulator sim(25.01, 25.0);
    sim.setSilent(true);
    TKambicBathWindow* w = startOn(sim);
    ASSERT_NE(w, nullptr);
    const auto polls = [&sim] { return sim.receivedText().count("TXD\n"); };
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(waitUntil([&] { return polls() == n; })) << n;
        sim.send("TXD\nT=25.01 Tset=25.00 PWR=40\n");
        tick(w);
        EXPECT_EQ(row(w, 1).left(6), QStringLiteral("25.00|")) << n;
        EXPECT_EQ(row(w, 2).left(6), QStringLiteral("25.01|")) << n;
        // One poll for the answer, none for the echo.
        ASSERT_TRUE(waitUntil([&] { return polls() == n + 1; })) << n;
        EXPECT_FALSE(waitUntil([&] { return polls() > n + 1; }, 100)) << n;
    }
}

TEST_F(KambicBathTest, TheChosenFormatReadsTheNextReplyAndTheMarkerAlternates)
{
    KambicSimulator sim(37.001, 37.0);
    TKambicBathWindow* w = startOn(sim);
    // The start's poll is answered in the new format; the poll the next tick sends, in the old.
    ASSERT_TRUE(sim.waitForReplies(1));
    sim.setFirmware(KambicSimulator::Firmware::Old);
    tick(w);
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("1"));
    w->RadioButton2->setChecked(true);
    ASSERT_TRUE(sim.waitForReplies(2));
    tick(w);
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("2"));
    EXPECT_EQ(row(w, 1).left(5), QStringLiteral("37.0|"));
    EXPECT_EQ(row(w, 2).left(7), QStringLiteral("37.001|"));
    ASSERT_TRUE(sim.waitForReplies(3));
    tick(w);
    EXPECT_EQ(w->Label196->caption(), QStringLiteral("1"));
    // A point of the trend at every reply.
    EXPECT_DOUBLE_EQ(w->trendHistory().values(1).back(), 37.001);
    EXPECT_DOUBLE_EQ(w->trendHistory().values(1).at(TrendHistory::pointCount - 3), 37.0);
}

TEST_F(KambicBathTest, APortThatCannotBeOpenedIsReported)
{
    KambicSimulator sim;
    auto* w = placeWindow<TKambicBathWindow>(QStringLiteral("Kambic OB Bath"), QStringLiteral("COM3"), &sim);
    ASSERT_NE(w, nullptr);
    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/nonexistent/tty"));
    w->Button9Click();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[14].current + "\n\nCOM3 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(w->Timer1->enabled());
}

}
