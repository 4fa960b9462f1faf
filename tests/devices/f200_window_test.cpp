/*
 * Checks how replies of the F200 thermometer are parsed, then runs its window tick by tick against
 * a simulated instrument. The parser test needs no window. In the others place() sets up window
 * and simulator, Button1Click() opens the port and sends the first requests, and readReply() lets
 * an answer arrive before it moves the window's time on, so that the reply is filed and the next
 * request goes out. Results are checked on both sides: the requests the simulator received, and
 * what the grid, labels, log and datalogger show. Silence, a fixed reply line and recorded
 * requests stay in force until a test changes them.
 */
#include "devices/readouts/f200_protocol.h"
#include "devices/readouts/f200_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/port_names.h"
#include "sim/rform_simulators.h"
#include "support/placed_instrument.h"
#include "support/scripted_dialogs.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

namespace {

TEST(F200ProtocolTest, RepliesAreReadByTheirCommasWhateverChannelWasAsked)
{
    // With a comma as the locale's separator, the test shows that the value's point is converted
    // only after the reply has been split at its own commas.
    LocaleGuard comma(QLatin1Char(','));
    struct Case {
        const char* reply;
        const char* channel;
        const char* value;
        const char* units;
    };
    // The first character is taken as the channel even when it is no digit, so ERROR gives channel
    // E, and with no comma after it the value is -1000. A sign is kept, and the blank before the
    // units is dropped.
    const Case cases[] = {
        {"2,+12.3456, CEL", "2", "+12,3456", "CEL"},
        {"7,-0.5, FAR", "7", "-0,5", "FAR"},
        {"1,abc, CEL", "1", "-1000", "CEL"},       // letters for a value
        {"1,+1.0", "1", "+1,0", ""},               // no units field
        {"X,+1.0, CEL", "X", "+1,0", "CEL"},       // no channel digit: the caller files nothing
        {"ERROR", "E", "-1000", ""},
    };
    for (const Case& c : cases) {
        const F200Protocol::Reading r = F200Protocol::parseReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.channel, QString::fromLatin1(c.channel)) << c.reply;
        EXPECT_EQ(r.value, QString::fromLatin1(c.value)) << c.reply;
        EXPECT_EQ(r.units, QString::fromLatin1(c.units)) << c.reply;
    }
    EXPECT_EQ(F200Protocol::measureCommand(8), QStringLiteral("MEASURE:CHANNEL? 8"));
}

// Each place() makes a new simulator, so silence, acknowledgements and records set on one do not
// carry over to the next.
class F200Test : public PlacedInstrumentTest<TF200Window, F200Simulator> {
protected:
    void place(const char* model)
    {
        placeInstrument(QString::fromLatin1(model), std::make_unique<F200Simulator>());
    }
    // The answer to the last request is read and the next request goes out.
    void readReply()
    {
        // The answer has to be at the port before the window's time runs, or the tick would find
        // nothing to read. The 2000 matches the F200Timer interval checked in the Start test.
        settle();
        answered(*sim, *window);
        runWindow(window, 2000, 2000);
    }
    bool readUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each round, so one already met costs no reading. After
        // six rounds the result is false, and a stuck window fails the test instead of hanging it.
        for (int i = 0; i < 6 && !done(); ++i)
            readReply();
        return done();
    }
    QList<int> askedChannels()
    {
        return sim->read([](const F200Instrument& m) { return m.asked; });
    }
    void unflag(int row)
    {
        // The flag is changed by a click in the middle of its cell in column 5, through the
        // window's own mouse handling, not by writing to the grid.
        const QPoint at = window->StringGrid1->cellRect(5, row).center();
        window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
    // Bytes the thermometer sends of its own, waiting at the port for the next tick.
    void arrive(const QByteArray& bytes)
    {
        sim->send(bytes);
        // Bytes already waiting count too, so the port should be empty beforehand. A failed
        // assertion here leaves this helper but does not by itself end the calling test.
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= bytes.size(); }));
    }
};

TEST_F(F200Test, StartPutsTheThermometerInRemoteModeAndAsksTheFirstChannel)
{
    place("ASL F200 2-Chan");
    EXPECT_TRUE(window->RadioButton184->checked());
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("F200 Precision Thermometer"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("Channel 2"));
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    ASSERT_TRUE(sim->waitForRequests(2));
    // The comparison is exact: nothing more is asked while the first measurement is unanswered.
    EXPECT_EQ(sim->receivedText(), QByteArray("SYSTEM:REMOTE\r\nMEASURE:CHANNEL? 1\r\n"));
    EXPECT_TRUE(window->F200Timer->enabled());
    EXPECT_EQ(window->F200Timer->interval(), 2000);
    EXPECT_EQ(logLines().mid(0, 2), (QStringList{"SYSTEM:REMOTE", "MEASURE:CHANNEL? 1"}));
}

TEST_F(F200Test, FlaggedChannelsAreMeasuredInTurnAndNoneFlaggedRepeatsTheLast)
{
    struct Case {
        const char* model;
        std::vector<int> unflagged;
        QList<int> asked;
    };
    // Channel 1 is asked first even when it is not flagged. With 1, 2, 4, 5, 7 and 8 cleared, 3
    // and 6 remain, which gives 1, 3, 6, 3, 6. With both cleared on the small model there is no
    // next channel, and 1 is repeated.
    const Case cases[] = {
        {"ASL F200 2-Chan", {}, {1, 2, 1, 2}},
        {"ASL F200 8-Chan", {1, 2, 4, 5, 7, 8}, {1, 3, 6, 3, 6}},
        {"ASL F200 2-Chan", {1, 2}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        place(c.model);
        for (int row : c.unflagged)
            unflag(row);
        window->Button1Click();
        // Ten rounds are the limit, so a window that stops asking fails the comparison below
        // instead of looping for ever.
        for (int i = 0; i < 10 && askedChannels().size() < c.asked.size(); ++i)
            readReply();
        EXPECT_EQ(askedChannels().mid(0, c.asked.size()), c.asked) << c.model;
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        window->Button4Click();
        sim.reset();
    }
}

TEST_F(F200Test, AReplyFillsTheRowItNamesAndReachesTheDatalogger)
{
    place("ASL F200 8-Chan");
    // The simulator now sends this line whatever it is asked. Start asks for channel 1, yet row 2
    // is filled and row 1 stays empty.
    sim->change([](F200Instrument& m) { m.line = "2,+12.3456, CEL\r\n"; });
    window->Button1Click();
    readReply();
    EXPECT_EQ(cell(1, 2), QStringLiteral("+12.3456"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("CEL"));
    EXPECT_FALSE(cell(3, 2).isEmpty());
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("2"));
    EXPECT_EQ(window->Label199->caption(), QStringLiteral("2,+12.3456, CEL"));
    EXPECT_EQ(window->Label200->caption(), QStringLiteral("+12.3456, CEL"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 8);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 F200  Channel 2 COM5"));
    // Compared as a number, so the sign and the number of decimals in the datalogger's text do not
    // matter.
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 12.3456);
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QStringLiteral("*"));
    EXPECT_EQ(logger->DataGrid->cells(5, 1), QString());

    // Letters for a value give -1000; a reply naming no channel files nothing and the
    // cycle goes on.
    sim->change([](F200Instrument& m) { m.line = "3,abc, CEL\r\n"; });
    // A reply in the earlier form may still be on its way, so several rounds are allowed before
    // the new one shows.
    ASSERT_TRUE(readUntil([&] { return cell(1, 3) == QStringLiteral("-1000"); }));
    sim->change([](F200Instrument& m) { m.line = "?,+1.0, CEL\r\n"; });
    ASSERT_TRUE(readUntil([&] { return window->Label196->caption() == QStringLiteral("?"); }));
    EXPECT_EQ(window->Label197->caption(), QStringLiteral("+1.0"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));
    sim->change([](F200Instrument& m) { m.line.clear(); });
    EXPECT_TRUE(readUntil([&] { return window->Label196->caption() != QStringLiteral("?"); }));
}

TEST_F(F200Test, AnAcknowledgedRemoteCommandLeavesOneMeasurementInFlight)
{
    place("ASL F200 2-Chan");
    // The acknowledgement is an extra line ahead of the first reading. If it were taken for that
    // reading's answer, a second request would go out too early and two would stay under way.
    sim->setAcknowledgement("OK\r\n");
    window->Button1Click();
    for (int i = 0; i < 4; ++i)
        readReply();
    // One request per answer: the channels in turn, each asked once per reading.
    const QList<int> asked = askedChannels();
    EXPECT_EQ(asked.mid(0, 4), (QList<int>{1, 2, 1, 2}));
    // One request at Start and at most one after each of the four rounds make five.
    EXPECT_LE(asked.size(), 5);
    EXPECT_EQ(cell(1, 1).isEmpty(), false);
    EXPECT_EQ(cell(1, 2).isEmpty(), false);
}

TEST_F(F200Test, AReplySplitOverTwoTicksIsStoredOnceAndItsLineEndEndsOneReply)
{
    place("ASL F200 2-Chan");
    window->Button1Click();
    readReply();
    ASSERT_EQ(cell(1, 1), QStringLiteral("+20.1000"));
    settle();
    // The simulator's own answer is let in and purged, and the simulator is then silenced, so the
    // bytes read below are those given to arrive().
    answered(*sim, *window);
    window->port().purge(true, false);
    sim->setSilent(true);
    const int asked = sim->requestCount();
    arrive("2,+15.");
    runWindow(window, 2000, 2000);
    EXPECT_EQ(cell(1, 2), QString());
    // The two pieces join to 2,+15.25, CEL and the CR alone completes the reply, before any LF has
    // come.
    arrive("25, CEL\r");
    runWindow(window, 2000, 2000);
    EXPECT_EQ(cell(1, 2), QStringLiteral("+15.25"));
    const QString storedAt = cell(3, 2);
    arrive("\n");
    runWindow(window, 2000, 2000);
    // The second run gives a wrongly caused extra request time to go out before the requests are
    // counted.
    runWindow(window, 2000, 2000);
    // One request followed the reply: the LF after its CR ended nothing.
    EXPECT_TRUE(sim->waitForRequests(asked + 1));
    EXPECT_EQ(sim->requestCount(), asked + 1);
    EXPECT_EQ(sim->requests().last(), QByteArray("MEASURE:CHANNEL? 1"));
    EXPECT_EQ(logLines().filter(QStringLiteral("2,+15.25, CEL")).size(), 1);

    // A runaway line never overruns the buffer and none of it is filed.
    arrive(QByteArray(300, '1') + "\r\n");
    runWindow(window, 2000, 2000);
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20.1000"));
    arrive("1,+30.5, CEL\r\n");
    runWindow(window, 2000, 2000);
    EXPECT_EQ(cell(1, 1), QStringLiteral("+30.5"));
}

TEST_F(F200Test, SilenceRestartsTheRequestAndStartAlwaysStartsAgain)
{
    place("ASL F200 2-Chan");
    window->Button1Click();
    readReply();
    // The second round fills row 2, so both rows have readings that the restart can replace.
    readReply();
    ASSERT_EQ(cell(1, 2), QStringLiteral("+20.2000"));
    silence();
    const QByteArray awaited = sim->requests().last();
    const int before = sim->requestCount();
    // The program's clock is moved on instead of waiting in real time, and the tick called next
    // notices the silence.
    Clock::advanceMs(10001);
    window->pollTick();
    // The request is not repeated until the answer given up on can no longer arrive, so this wait
    // has to pass first.
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(before + 1));
    EXPECT_FALSE(logLines().filter(QRegularExpression(QStringLiteral("^Restarted: \\d"))).isEmpty());
    // The restart repeats the request that went unanswered and does not move on to the other
    // channel.
    EXPECT_EQ(sim->requests().last(), awaited);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);

    // Start after replies: the port is opened again and the cycle begins at channel 1.
    sim->setSilent(false);
    sim->clearRecords();
    window->Button1Click();
    // Once the answer awaited at Start can no longer come: the channel asked again after the
    // silence took over the answer given up on, owed as long as the give-up owed it.
    for (int i = 0; i < 15 && !sim->waitForRequests(2, 200); ++i)
        runWindow(window, 1000);
    ASSERT_TRUE(sim->waitForRequests(2));
    // The list is exact, so the new cycle begins at channel 1 whichever channel was being awaited.
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"SYSTEM:REMOTE", "MEASURE:CHANNEL? 1"}));
    readReply();
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20.1000"));
}

TEST_F(F200Test, ClosingSendsLocalModeAndAPortThatCannotOpenIsReported)
{
    place("ASL F200 2-Chan");
    window->Button1Click();
    readReply();
    settle();
    // Cleared after the answer has settled, so the text checked next comes from the closing alone.
    sim->clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button4Click();
    EXPECT_TRUE(waitUntil([&] { return sim->receivedText().endsWith("SYSTEM:LOCAL\r\n"); }));

    placeInstrument(QStringLiteral("ASL F200 8-Chan"), std::make_unique<F200Simulator>(), QStringLiteral("COM6"));
    EXPECT_TRUE(window->RadioButton185->checked());
    clearTestComMappings();
    // The name is mapped to a missing device after the window is placed, so the failure comes when
    // Start opens the port. The message gives both the COM name and the path behind it.
    mapComNameForTest(QStringLiteral("COM6"), QStringLiteral("/nonexistent/tty"));
    window->Button1Click();
    // The whole list is compared, so exactly one information message may have appeared during the
    // test.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[14].current + "\n\nCOM6 (/nonexistent/tty): no such device"});
    EXPECT_FALSE(window->F200Timer->enabled());
}

}
