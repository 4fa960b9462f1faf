#include "devices/readouts/fluke_reading_protocol.h"
#include "devices/readouts/super_daq_window.h"
#include "fluke_reading_test_support.h"
#include "forms/forms.h"
#include "locale_guard.h"
#include "platform/serial_port.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace FlukeReadingProtocol;

QStringList numbered(const QString& prefix, int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << prefix + QString::number(n);
    return names;
}

TEST(FlukeReadingProtocolTest, TheOptionReplyNamesTheScanChannelsOfTheFittedSlots)
{
    const QString slot1 = QStringLiteral("1586A-OPT,1,0,0,0,0,0,0");
    const QString slot2 = QStringLiteral("1586A-OPT,0,0,0,0,0,0,1");
    const QString both = QStringLiteral("1586A-OPT,1,0,0,0,0,0,1");
    const struct {
        QString reply;
        int modules;
        QStringList channels;
    } cases[] = {
        {slot1, 1, QStringList{"001"} + numbered({}, 101, 120)},
        {slot2, 1, QStringList{"001"} + numbered({}, 201, 220)},
        {both, 2, QStringList{"001"} + numbered({}, 101, 120) + numbered({}, 201, 220)},
        {QStringLiteral("1586A-OPT,0,0,0,0,0,0,0"), 0, {"001"}},
        // Too short to hold character 23: slot 2 is not fitted.
        {QStringLiteral("1586A-OPT,1,0"), 1, QStringList{"001"} + numbered({}, 101, 120)},
        {QString(), 0, {"001"}},
    };
    for (const auto& c : cases) {
        const ScanLayout layout = scanLayoutOf(c.reply);
        EXPECT_EQ(layout.moduleCount, c.modules) << c.reply.toStdString();
        EXPECT_EQ(layout.scanChannels, c.channels) << c.reply.toStdString();
    }
    EXPECT_EQ(scanSelection(QStringLiteral("101")), QStringLiteral("ROUT:SCAN (@101)"));
}

class SuperDaqWindowTest : public FlukeReadingTest<TSuperDAQWindow> {
protected:
    void placeScanner(bool slot1, bool slot2, const std::function<void(FlukeReadingInstrument&)>& more = {})
    {
        placeReader(QStringLiteral("1586A Super-DAQ"), Kind::SuperDaq, [&](FlukeReadingInstrument& m) {
            m.slot1 = slot1;
            m.slot2 = slot2;
            if (more)
                more(m);
        });
    }
    // What the instrument had heard at each of the window's blocking waits.
    void duringWait() override
    {
        FlukeReadingTest::duringWait();
        if (sim)
            heardAtWaits << sim->requests().value(sim->requestCount() - 1);
    }
    // Readings the window has handled: the instrument has answered one more, not yet read.
    int readings() { return int(sim->channelsRead().size()) - 1; }

    QList<QByteArray> heardAtWaits;
};

TEST_F(SuperDaqWindowTest, IdentifiesFindsTheSlotsAndReadsEachEnabledChannelAfterSelectingIt)
{
    placeScanner(true, true);
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke Super-DAQ"));
    answerDuringWaits(*sim, window);
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_FALSE(window->port().rtsRaised());
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Fluke Super-DAQ - Interface"));
    pollUntil(8);
    EXPECT_EQ(sim->requests().mid(0, 8),
              (QList<QByteArray>{"*IDN?", "*OPT?", "ROUT:SCAN (@001)", "READ?", "ROUT:SCAN (@101)", "READ?",
                                 "ROUT:SCAN (@001)", "READ?"}));
    // The scanner is given its settling time after each selection, before it is read.
    ASSERT_GE(heardAtWaits.size(), 2);
    EXPECT_EQ(heardAtWaits.mid(0, 2), (QList<QByteArray>{"ROUT:SCAN (@001)", "ROUT:SCAN (@101)"}));

    EXPECT_EQ(window->Label2->caption(), QStringLiteral("FLUKE,SIM,0001,1.00"));
    EXPECT_EQ(window->Label4->caption(), QStringLiteral("Modules: 2"));
    EXPECT_EQ(window->Memo2->lines().toStringList(), QStringList{"1586A-OPT,1,0,0,0,0,0,1"});
    EXPECT_EQ(window->ChannelCount, 41);
    ASSERT_EQ(window->StringGrid1->rowCount(), 42);
    QStringList names;
    for (int row = 1; row <= 41; ++row)
        names << cell(0, row);
    EXPECT_EQ(names, QStringList{"Ch 1"} + numbered(QStringLiteral("Ch "), 101, 120) + numbered(QStringLiteral("Ch "), 201, 220));
    EXPECT_EQ(cell(1, 1), QStringLiteral("20.001"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("20.101"));
    EXPECT_EQ(cell(2, 2), QString());
    EXPECT_EQ(cell(5, 2), QStringLiteral("TRUE"));
    EXPECT_EQ(cell(5, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(cell(5, 22), QString());
    // The traffic log: each query sent, each reply with the codes of its bytes.
    EXPECT_EQ(logLinesWith(QStringLiteral("Sending:  *IDN?")), 1);
    EXPECT_GE(logLinesWith(QStringLiteral("<50><48><46><49><48><49><48><13><10>")), 1);
    EXPECT_EQ(liveNames(), (QStringList{"1 Fluke 1586  Ch 1 COM5", "2 Fluke 1586  Ch 101 COM5"}));
}

TEST_F(SuperDaqWindowTest, WithoutSlotsOrWithSlotTwoOnlyTheRowsFollowTheFrontChannel)
{
    placeScanner(false, false);
    window->Button1Click();
    pollUntil(8);
    EXPECT_EQ(window->StringGrid1->rowCount(), 2);
    EXPECT_EQ(window->Label4->caption(), QStringLiteral("Modules: 0"));
    EXPECT_EQ(sim->requests().mid(2), (QList<QByteArray>{"ROUT:SCAN (@001)", "READ?", "ROUT:SCAN (@001)", "READ?",
                                                          "ROUT:SCAN (@001)", "READ?"}));

    sim->change([](FlukeReadingInstrument& m) { m.slot2 = true; });
    heard();
    sim->clearRecords();
    window->Button1Click();
    pollUntil(6);
    EXPECT_EQ(window->ChannelCount, 21);
    EXPECT_EQ(cell(0, 2), QStringLiteral("Ch 201"));
    EXPECT_EQ(cell(0, 21), QStringLiteral("Ch 220"));
    EXPECT_EQ(sim->requests().mid(2, 4),
              (QList<QByteArray>{"ROUT:SCAN (@001)", "READ?", "ROUT:SCAN (@201)", "READ?"}));
}

TEST_F(SuperDaqWindowTest, ANonNumberReadsMissingAndAReplyToTheSelectionIsNotTakenForAReading)
{
    placeScanner(true, false, [](FlukeReadingInstrument& m) {
        m.channelReplies.insert(1, "OVLD");
        m.answersEverything = true;
    });
    answerDuringWaits(*sim, window);
    LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    pollUntil(10);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    // The selection's "0" came before the reading was asked: dropped, not filed.
    EXPECT_EQ(cell(1, 2), QStringLiteral("20,101"));
    EXPECT_GE(logLinesWith(QStringLiteral("20,1010  regional ( ,   <44>)")), 1);
}

TEST_F(SuperDaqWindowTest, ASelectionAnsweredAfterTheReadingWasAskedIsNeverTakenForTheReading)
{
    placeScanner(true, false, [](FlukeReadingInstrument& m) { m.answersEverything = true; });
    // Every answer comes 150 ms late, after the window's own 100 ms before "READ?".
    sim->setReplyDelay(150);
    window->Button1Click();
    pollUntil(10);
    for (int i = 0; i < 6; ++i) {
        runWindow(window, 1000);
        heard();
        EXPECT_EQ(cell(1, 1), QStringLiteral("20.001"));
        EXPECT_EQ(cell(1, 2), QStringLiteral("20.101"));
    }
}

// A scanner that acknowledges each selection "OK" well after the reading was asked: the
// acknowledgement is no reading, and the reading that follows it is the answer.
class LateSelectionScanner : public FlukeReadingSimulator {
public:
    LateSelectionScanner() : FlukeReadingSimulator(Kind::SuperDaq)
    {
        change([](FlukeReadingInstrument& m) {
            m.slot1 = true;
            m.answersEverything = true;
            m.selectionAnswer = "OK";
        });
    }
    ~LateSelectionScanner() override { stop(); }

protected:
    int replyLateByMs(const QByteArray& request) override { return request.startsWith("ROUT:SCAN") ? 700 : 0; }
};

TEST_F(SuperDaqWindowTest, ASelectionAcknowledgedLateIsNeverTakenForTheReading)
{
    placeInstrument(QStringLiteral("1586A Super-DAQ"), std::make_unique<LateSelectionScanner>());
    window->Button1Click();
    QStringList seen;
    // A tick each time the scanner has said something more, as its real time goes.
    for (int replies = 0; replies < 12; ++replies) {
        ASSERT_TRUE(sim->waitForReplies(replies + 1, 3000)) << replies;
        heard();
        runWindow(window, 1000);
        seen << cell(1, 1) + QLatin1Char('/') + cell(1, 2);
    }
    EXPECT_EQ(cell(1, 1), QStringLiteral("20.001"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("20.101"));
    EXPECT_FALSE(seen.join(QLatin1Char(' ')).contains(QStringLiteral("-1000")))
        << seen.join(QLatin1Char(' ')).toStdString() << "\n"
        << window->Memo1->lines().toStringList().join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(logLinesWith(QStringLiteral("OK")), 1);
}

TEST_F(SuperDaqWindowTest, WithEveryRowOffTheFrontChannelIsStillReadIntoRowOneButNotCollected)
{
    placeScanner(true, false);
    window->Button1Click();
    pollUntil(6);
    clickTick(1);
    clickTick(2);
    EXPECT_EQ(cell(5, 1), QString());
    EXPECT_EQ(cell(1, 2), QString());
    EXPECT_TRUE(window->RowLogFlags.size() > 2 && !window->RowLogFlags[1] && !window->RowLogFlags[2]);
    heard();
    sim->clearRecords();
    pollUntil(6);
    EXPECT_EQ(sim->requests().mid(0, 4), (QList<QByteArray>{"ROUT:SCAN (@001)", "READ?", "ROUT:SCAN (@001)", "READ?"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("20.001"));
    EXPECT_EQ(cell(5, 1), QString());
    EXPECT_TRUE(liveNames().isEmpty());

    // A row ticked again is read in turn and collected.
    clickTick(3);
    EXPECT_EQ(cell(5, 3), QStringLiteral("TRUE"));
    heard();
    sim->clearRecords();
    pollUntil(4);
    EXPECT_TRUE(sim->requests().contains("ROUT:SCAN (@102)"));
    EXPECT_EQ(liveNames(), QStringList{"1 Fluke 1586  Ch 102 COM5"});
}

TEST_F(SuperDaqWindowTest, SilenceResendsTheReadingQueryAloneAndEveryRestartShowsTheRowsMissing)
{
    placeScanner(true, false);
    window->Button1Click();
    pollUntil(8);
    fallSilent();
    const int asked = sim->requestCount();
    runWindow(window, 15000);
    EXPECT_EQ(sim->requestCount(), asked);
    EXPECT_EQ(logLinesWith(QStringLiteral("Restarted: ")), 0);
    // The time-out, then the wait for the answer given up on.
    runWindow(window, 4000);
    ASSERT_TRUE(sim->waitForRequests(asked + 1));
    EXPECT_EQ(sim->requests().mid(asked), QList<QByteArray>{"READ?"});
    EXPECT_EQ(logLinesWith(QStringLiteral("Restarted: ")), 1);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);

    // The instrument answers again, then falls silent once more: the readings it gave
    // are shown missing again at the next restart.
    sim->setSilent(false);
    runWindow(window, 16000);
    ASSERT_TRUE(tickUntil([&] { return cell(1, 1) != QStringLiteral("-1000") && cell(1, 2) != QStringLiteral("-1000"); }));
    fallSilent();
    runWindow(window, 17000);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
}

TEST_F(SuperDaqWindowTest, TheTrendMovesOncePerFiveReadingsOfAnyChannel)
{
    placeScanner(true, false);
    window->Button1Click();
    pollUntil(4);
    // Each tick reads one channel and asks the next.
    for (int handled = 1; handled <= 12; ++handled) {
        const int before = sim->requestCount();
        runWindow(window, 1000);
        ASSERT_TRUE(sim->waitForRequests(before + 2));
        EXPECT_EQ(window->trendHistory().scrollCounter(), handled / 5) << handled;
    }
    EXPECT_EQ(window->trendHistory().rowCount(), 21);
    EXPECT_DOUBLE_EQ(window->trendHistory().values(0).back(), 20.001);
}

TEST_F(SuperDaqWindowTest, SplitRepliesAndARunawayLineLeaveTheReadingsWhole)
{
    placeScanner(true, false);
    // Each reply comes in pieces, its line end last and alone; short ticks read them as
    // they come, long before the watchdog's time. A tick waits for the next piece: the pieces
    // come in real time, and on a loaded machine the program's clock would pass the
    // watchdog's time between two of them. The instrument counts a piece sent once it is on
    // the line, before the port holds it: only what the port has taken or holds shows
    // that the last piece came.
    sim->setReplySplit(8, 30);
    window->Button1Click();
    SerialPort& port = window->port();
    const auto pieceOrNoneToCome = [&] {
        return port.bytesWaiting() > 0
               || (!sim->repliesPending() && port.bytesTaken() + std::max(port.bytesWaiting(), 0) >= sim->bytesSentInAll());
    };
    for (int i = 0; i < 400 && readings() < 4; ++i) {
        Clock::advanceMs(100);
        sim->waitUntilLineHeard();
        ASSERT_TRUE(waitUntil(pieceOrNoneToCome));
        window->pollTick();
    }
    ASSERT_GE(readings(), 4) << logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logLinesWith(QStringLiteral("Restarted: ")), 0);
    EXPECT_EQ(cell(1, 1), QStringLiteral("20.001"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("20.101"));

    // Noise longer than the receive buffer, then a reading: the noise is dropped whole.
    sim->setReplySplit(0, 0);
    sim->change([](FlukeReadingInstrument& m) { m.valueSource = [](int) { return 31.5; }; });
    sim->send(QByteArray(300, '7'));
    ASSERT_TRUE(tickUntil([&] { return cell(1, 1) == QStringLiteral("31.5") && cell(1, 2) == QStringLiteral("31.5"); }));
    for (int row = 1; row <= 2; ++row)
        EXPECT_EQ(cell(1, row).size(), 4) << row;
}

TEST_F(SuperDaqWindowTest, ASecondStartIdentifiesAgainWithRowsOneAndTwoEnabled)
{
    placeScanner(true, false);
    window->Button1Click();
    pollUntil(6);
    clickTick(1);
    clickTick(5);
    clickTick(6);
    EXPECT_EQ(cell(5, 6), QStringLiteral("TRUE"));
    heard();
    sim->clearRecords();
    window->Button1Click();
    // The answer still unread at Start is no answer to the new start's first request.
    pollUntil(1);
    EXPECT_EQ(sim->requests().value(0), QByteArray("*IDN?"));
    QStringList flags;
    for (int row = 1; row <= 6; ++row)
        flags << cell(5, row);
    EXPECT_EQ(flags, (QStringList{"TRUE", "TRUE", "FALSE", "FALSE", "FALSE", "FALSE"}));
    pollUntil(8);
    EXPECT_EQ(sim->requests().mid(0, 6),
              (QList<QByteArray>{"*IDN?", "*OPT?", "ROUT:SCAN (@001)", "READ?", "ROUT:SCAN (@101)", "READ?"}));
}

}
