/*
 * Drives the shared instrument window and its family layers through start, polling, silence,
 * failed opens and grid clicks, and checks what was sent, logged and shown. Small subclasses
 * supply a two-step cycle, "A\r" then "B\r", spoken either to a silent simulator mapped as COM9 or
 * to a TCP server on the loopback address. Time passes by advancing the program's clock and
 * calling pollTick, so a timeout of ten seconds takes no real waiting. Reply framing is checked
 * apart from any window, byte by byte.
 */
#include "devices/common/frames/instrument_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/common/transports/network_connection.h"
#include "devices/common/frames/reading_collector.h"
#include "devices/common/frames/readout_window.h"
#include "devices/common/engine/reply_framing.h"
#include "devices/common/frames/setpoint_source_window.h"
#include "devices/common/frames/thermometer_window.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/pty_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"

#include "support/wait_until.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A two-step instrument with the departures the tests choose.
class TwoStepWindow : public InstrumentWindow {
public:
    // The policy, send style, port name and row count are set before FormCreate runs. The grid
    // gets three rows: the heading in row 0 and one row for each of the two steps.
    TwoStepWindow(TimeoutAction action, SendStyle style = {})
        : InstrumentWindow(QStringLiteral("TTwoStepWindow"))
    {
        modelTitle_ = QStringLiteral("Two Step");
        setStepCount(2);
        watchdogPolicy_.action = action;
        sendStyle_ = style;
        portPanel->setCaption(QStringLiteral("COM9"));
        grid->setRowCount(3);
        FormCreate();
    }

protected:
    // The carriage return ends a request for the simulator, which is built with "\r" as its
    // terminator, so its request list shows "A" and "B" without it.
    QByteArray pollCommand(int step) override { return step == 0 ? "A\r" : "B\r"; }
};

// A two-step instrument with a pacing timer of its own, started with its cycle.
class PacedWindow : public TwoStepWindow {
public:
    // The timer's handler does nothing, because the tests look at whether it is enabled and not at
    // its ticks. It is made through addOwnTimer so that the window knows of it and a start can
    // stop it along with the poll timer.
    explicit PacedWindow(bool startStopsTimers) : TwoStepWindow(TimeoutAction::Restart)
    {
        startStopsTimers_ = startStopsTimers;
        pacing = addOwnTimer(QStringLiteral("Timer2"), 500, [] {});
    }
    Timer* pacing;

protected:
    // Runs once a start has its port open. A start that fails does not get this far, so the pacing
    // timer then stays as the start left it: stopped with startStopsTimers, still enabled without.
    void startCycle() override
    {
        pacing->setEnabled(true);
        TwoStepWindow::startCycle();
    }
};

// A datalogger that may close the window handing its readings over.
class ClosingCollector : public Form, public ReadingCollector {
public:
    // Deletes its victim, if it has one, in the middle of that window's own hand-over. With no
    // victim it just counts the calls.
    ClosingCollector() : Form(QStringLiteral("TDataLoggerWindow")) { setCaption(QStringLiteral("Datalogger")); }
    void CollectDeviceReadings() override
    {
        ++calls;
        // The pointer is cleared as the window is deleted, so a further call deletes a null
        // pointer, which does nothing, instead of the same window twice.
        delete std::exchange(victim, nullptr);
    }
    int calls = 0;
    InstrumentWindow* victim = nullptr;
};

// Gives each test a simulated serial port under the name COM9. The simulator records requests and
// stays silent, so a timeout comes when the test advances the clock and no answer can get in
// before it.
class InstrumentWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The message table is global and the tests compare dialogs with its current texts, so
        // each entry is put back to its default first.
        InitMessageTexts();
        for (TextEntry& e : MessageTexts)
            e.current = e.defaultText;
        // The host's callbacks are global too. One left by an earlier test could hold references
        // to that test's local variables, so all are cleared.
        instrumentWindowHost() = {};
        sim = std::make_unique<PtySimulator>("\r");
        // If the simulator did not open, this fatal failure ends SetUp and the test body is
        // skipped; TearDown still runs.
        ASSERT_TRUE(sim->isOpen());
        sim->setSilent(true);
        mapComNameForTest(QStringLiteral("COM9"), sim->devicePath());
    }
    void TearDown() override
    {
        // The name mapping goes before the simulator, so COM9 at no moment leads to a device that
        // is already closed.
        clearTestComMappings();
        sim.reset();
    }

    std::unique_ptr<PtySimulator> sim;
};

} // namespace

// With Resend a timeout leaves the step alone: the second request is "A" again and not "B". The
// log stamp is the clock's 10:00:00 plus 10001 ms, with the fraction of a second dropped.
TEST_F(InstrumentWindowTest, ResendLogsARestartAndSendsTheSameStepAgain)
{
    TwoStepWindow w(TimeoutAction::Resend);
    w.startClicked();
    ASSERT_TRUE(sim->waitForRequests(1));
    Clock::advanceMs(10001);
    w.pollTick();
    // The same question goes out at once: whichever answer comes first answers it.
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"A", "A"}));
    EXPECT_EQ(w.logMemo->lines().at(1), "Restarted: 10:00:10");
}

// A spell runs from the first failed open to the next successful one. Dialog texts pile up over
// the test, so the counts are totals: 1 after three failed restarts, 2 after the second spell, 3
// after the click on Start.
TEST_F(InstrumentWindowTest, ARestartThatCannotOpenThePortIsReportedOncePerFailingSpell)
{
    TwoStepWindow w(TimeoutAction::Restart);
    w.startClicked();
    ASSERT_TRUE(sim->waitForRequests(1));

    // Changing the mapping does not disturb the port already open; it counts when the watchdog's
    // restart opens COM9 anew.
    mapComNameForTest(QStringLiteral("COM9"), QStringLiteral("/nonexistent/tty"));
    // Each round is a timeout of its own. The window has stopped running after the first, yet the
    // watchdog goes on trying, which is what lets the window recover by itself once the port is
    // back.
    for (int i = 0; i < 3; ++i) {
        Clock::advanceMs(10001);
        w.pollTick();
        EXPECT_FALSE(w.running());
    }
    // The text is the table's message, a blank line, then the port name, the device path it maps
    // to and the reason.
    EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{MessageTexts[14].current + "\n\nCOM9 (/nonexistent/tty): no such device"});

    // Back on its port the restart succeeds; a later failing spell is reported again.
    mapComNameForTest(QStringLiteral("COM9"), sim->devicePath());
    Clock::advanceMs(10001);
    w.pollTick();
    EXPECT_TRUE(w.running());
    ASSERT_TRUE(sim->waitForRequests(2));
    mapComNameForTest(QStringLiteral("COM9"), QStringLiteral("/nonexistent/tty"));
    Clock::advanceMs(10001);
    w.pollTick();
    EXPECT_EQ(scriptedDialogs().texts("information").size(), 2);

    // A failed Start clicked by the user is always reported.
    w.startClicked();
    EXPECT_EQ(scriptedDialogs().texts("information").size(), 3);
}

TEST_F(InstrumentWindowTest, WithoutAWatchdogASilentInstrumentHoldsTheCycle)
{
    TwoStepWindow w(TimeoutAction::None);
    w.startClicked();
    ASSERT_TRUE(sim->waitForRequests(1));
    Clock::advanceMs(60000);
    w.pollTick();
    // Waits up to 50 ms of real time for a second request that must not come. The step stays 0
    // because here it moves on with an answer, and there was none.
    EXPECT_FALSE(sim->waitForRequests(2, 50));
    EXPECT_EQ(w.pollStep(), 0);
}

// "A\r" is two bytes with 20 ms after each, the last included, so the start takes 40 ms. The sum
// can be compared exactly because the pauses advance the program's clock, which does not run on by
// itself here.
TEST_F(InstrumentWindowTest, ByteByByteSendingPausesOnTheProgramsClock)
{
    SendStyle style;
    style.eachByte = true;
    style.pauseAfterByteMs = 20;
    TwoStepWindow w(TimeoutAction::MoveOn, style);
    const qint64 before = Clock::monotonicMs();
    w.startClicked();
    EXPECT_EQ(Clock::monotonicMs() - before, 40);
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->receivedText(), QByteArray("A\r"));
}

namespace {

// The same two steps over TCP, to a server of the test's on the loopback address.
class TcpTwoStepWindow : public InstrumentWindow {
public:
    // The TCP port comes in as an argument because the server gets a free one at run time; the
    // host comes from connectionTarget. No COM name is involved.
    explicit TcpTwoStepWindow(quint16 port) : InstrumentWindow(QStringLiteral("TTcpTwoStepWindow"))
    {
        useConnection(std::make_unique<NetworkConnection>(port));
        setStepCount(2);
        watchdogPolicy_.action = TimeoutAction::Restart;
        grid->setRowCount(3);
        FormCreate();
    }
    QStringList replies;

protected:
    QString connectionTarget() const override { return QStringLiteral("127.0.0.1"); }
    QByteArray pollCommand(int step) override { return step == 0 ? "A\r" : "B\r"; }
    void parseReply(int, const QString& reply) override { replies << reply; }
};

// Plays the instrument with a local server. What arrives on all connections is gathered in one
// buffer, so a reconnect shows as a second peer and a second command behind the first.
class TcpWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        InitMessageTexts();
        instrumentWindowHost() = {};
        // Port 0 lets the system pick a free port, so runs side by side do not collide; the
        // windows ask serverPort() for it.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* peer = server.nextPendingConnection()) {
                peers << peer;
                QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] { heard += peer->readAll(); });
            }
        });
    }
    // Joins the lines into one string so that a test can search the whole log without knowing
    // which line holds the text.
    QString log(const InstrumentWindow& w) const { return w.logMemo->lines().toStringList().join(QLatin1Char('|')); }

    QTcpServer server;
    // The sockets belong to the server, which may delete them first; a QPointer then turns null
    // instead of dangling.
    QList<QPointer<QTcpSocket>> peers;
    QByteArray heard;
};

// The test calls no pollTick: the answer's arrival is enough to have it parsed and the next step
// sent. The reply reaches parseReply without its line end.
TEST_F(TcpWindowTest, TheCycleStartsWhenTheInstrumentAcceptsAndRepliesArriveByEvent)
{
    TcpTwoStepWindow w(server.serverPort());
    w.startClicked();
    EXPECT_TRUE(heard.isEmpty());   // nothing goes out before the connection is up
    ASSERT_TRUE(processEventsUntil([&] { return heard == "A\r"; }));
    peers.last()->write("21.5\r\n");
    ASSERT_TRUE(processEventsUntil([&] { return heard == "A\rB\r"; }));
    EXPECT_EQ(w.replies, QStringList{QStringLiteral("21.5")});
}

// The restart drops the old connection for a new one and asks the first step again, so the buffer
// holds "A\rA\r" over two peers.
TEST_F(TcpWindowTest, APeerThatNeverAnswersIsReconnectedByTheWatchdog)
{
    TcpTwoStepWindow w(server.serverPort());
    w.startClicked();
    ASSERT_TRUE(processEventsUntil([&] { return heard == "A\r"; }));
    Clock::advanceMs(10001);
    w.pollTick();
    EXPECT_TRUE(log(w).contains(QStringLiteral("Restarted: ")));
    ASSERT_TRUE(processEventsUntil([&] { return peers.size() == 2 && heard == "A\rA\r"; }));
}

TEST_F(TcpWindowTest, AfterThePeerClosesNothingIsLoggedAsSentUntilTheWatchdogReconnects)
{
    TcpTwoStepWindow w(server.serverPort());
    w.startClicked();
    ASSERT_TRUE(processEventsUntil([&] { return heard == "A\r"; }));
    peers.last()->disconnectFromHost();
    ASSERT_TRUE(processEventsUntil([&] { return log(w).contains(QStringLiteral("Disconnected")); }));
    // On a closed connection SendCommand returns false and logs the reason. The command itself
    // must not appear in the log, or the log would show traffic that did not take place.
    EXPECT_FALSE(w.SendCommand("B\r"));
    EXPECT_TRUE(log(w).contains(QStringLiteral("not connected")));
    EXPECT_FALSE(log(w).contains(QStringLiteral("B\r")));
    Clock::advanceMs(10001);
    w.pollTick();
    ASSERT_TRUE(processEventsUntil([&] { return peers.size() == 2 && heard.endsWith("A\r"); }));
}

// Replies cut by the completion the window chose, handed over without any check.
TEST(ReplyFramingTest, EachCompletionCutsWhatItShould)
{
    ReplyFraming frame;
    // Feeds one byte at a time, as feed expects, and collects a reply whenever a byte completes
    // one. Several replies can come out of one call.
    auto feedAll = [&frame](const QByteArray& bytes) {
        QList<QByteArray> replies;
        for (char b : bytes)
            if (auto r = frame.feed(b))
                replies << *r;
        return replies;
    };
    frame.setCompletion(ReplyCompletion::StxEtxCheck);
    // Noise before the frame is dropped; the check byte may itself be ETX.
    EXPECT_EQ(feedAll(QByteArray("x\x02" "ab\x03\x03", 6)), (QList<QByteArray>{QByteArray("\x02" "ab\x03\x03", 5)}));
    // By default a single ACK byte is a complete answer, with no frame around it.
    EXPECT_EQ(feedAll(QByteArray("\x06")), (QList<QByteArray>{QByteArray("\x06")}));
    // A window that takes only frames finds the frame behind a late ACK.
    frame.setLoneAnswers(false);
    EXPECT_EQ(feedAll(QByteArray("\x06\x02" "ab\x03\x03", 6)), (QList<QByteArray>{QByteArray("\x02" "ab\x03\x03", 5)}));

    frame.setCompletion(ReplyCompletion::KnownLength);
    // The rule is asked again as bytes arrive. With one byte it says 7; the second byte settles
    // it, 0x83 having its top bit set (5 bytes) and 0x03 not (7 bytes). The 12 bytes below thus
    // cut into 5 and 7, where a fixed length of 7 would give one reply.
    frame.setLengthRule([](const QByteArray& sofar) { return sofar.size() >= 2 && (sofar[1] & 0x80) ? 5 : 7; });
    EXPECT_EQ(feedAll(QByteArray("\x01\x83\x02\xc0\xf1" "\x01\x03\x02\x00\x10\xb9\x88", 12)).size(), 2);
    // Read at the tick: what follows a complete reply in the same read is dropped, and
    // the next tick begins a new reply.
    frame.setLengthRule([](const QByteArray&) { return 2; });
    frame.setDropsRestOfTick(true);
    EXPECT_EQ(feedAll("abc"), QList<QByteArray>{"ab"});
    // "d" still belongs to the tick that completed "ab", so it is dropped like "c". After
    // endOfTick, which has nothing to hand over, "ef" is a new reply and "g" is dropped.
    EXPECT_TRUE(feedAll("d").isEmpty());
    EXPECT_FALSE(frame.endOfTick());
    EXPECT_EQ(feedAll("efg"), QList<QByteArray>{"ef"});
    // Replies that begin with STX: a tail without its start ends nothing, and an STX
    // begins the reply anew.
    frame.setDropsRestOfTick(false);
    // Clears what the last feed left behind; the "g" above was fed with no endOfTick after it.
    frame.startOver();
    frame.setReplyStart('\x02');
    // A length of 0 means not known yet. The rule gives the full size once ETX arrives, so the
    // reply ends there.
    frame.setLengthRule([](const QByteArray& sofar) { return sofar.endsWith('\x03') ? int(sofar.size()) : 0; });
    // "1" and the first ETX come before any STX and are ignored; "ab" is given up at the second
    // STX. The literals are split because a hex escape would take the letters after it as further
    // digits.
    EXPECT_EQ(feedAll("1\x03\x02" "ab\x02" "cd\x03"), QList<QByteArray>{"\x02" "cd\x03"});
    // The bytes that follow have no STX and would all be ignored if a start were still required.
    frame.setReplyStart(std::nullopt);

    frame.setCompletion(ReplyCompletion::WaitingAtTick);
    frame.setCap(4);
    // In this mode no byte completes a reply; endOfTick hands over what has gathered. The cap of 4
    // keeps "abcd" and loses "ef", and a second call finds nothing left.
    EXPECT_TRUE(feedAll("abcdef").isEmpty());
    EXPECT_EQ(frame.endOfTick(), QByteArray("abcd"));
    EXPECT_FALSE(frame.endOfTick());
}

// A window whose step moves at send, with a countdown while it waits.
class AtSendWindow : public InstrumentWindow {
public:
    AtSendWindow() : InstrumentWindow(QStringLiteral("TAtSendWindow"))
    {
        portPanel->setCaption(QStringLiteral("COM9"));
        setStepCount(2);
        // The step moves as the command goes out and not when its answer comes, and a new start
        // carries on from the step reached.
        cycle_ = {.advance = StepAdvance::AtSend, .startKeepsStep = true};
        watchdogPolicy_ = {.action = TimeoutAction::Restart, .countdownLines = true};
        grid->setRowCount(3);
        FormCreate();
    }
    QList<int> steps;

protected:
    QByteArray pollCommand(int step) override { return step == 0 ? "A\r" : "B\r"; }
    void parseReply(int step, const QString&) override { steps << step; }
};

}

// After "A" goes out the step is already 1, so the second start asks "B". It does not ask at once,
// because a late answer to "A" would then be taken for the answer to "B"; it waits until the hold
// time has passed.
TEST_F(InstrumentWindowTest, AStepMovedAtSendIsKeptAcrossStartAndASilentTickCountsDown)
{
    AtSendWindow w;
    w.startClicked();
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(w.pollStep(), 1);
    // "A" was awaited: the new cycle begins once its answer can no longer come.
    w.startClicked();
    EXPECT_FALSE(sim->waitForRequests(2, 50));
    Clock::advanceMs(w.session().lateAnswerHoldMs());
    w.pollTick();
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests(), (QList<QByteArray>{"A", "B"}));
    // Four seconds of silence is short of the restart, so the tick only logs how long is left.
    Clock::advanceMs(4000);
    w.pollTick();
    EXPECT_TRUE(w.logMemo->lines().toStringList().last().startsWith(QStringLiteral("Interface re-starting in: ")));
}

TEST_F(InstrumentWindowTest, FamilyLayersNameEachComponentOnceUnderTheirFamilysNames)
{
    ThermometerWindow thermometer(QStringLiteral("TTestThermometer"), QStringLiteral("Thermometer"));
    ReadoutWindow readout(QStringLiteral("TTestReadout"), QStringLiteral("Readout"));
    SetpointSourceWindow source(QStringLiteral("TTestSource"), QStringLiteral("Source"));
    const std::pair<Form*, QStringList> families[] = {
        {&thermometer, {"Panel1", "Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Label2",
                        "Label11", "UnitLabel", "ChannelLabel", "StringGrid1", "Memo1"}},
        {&readout, {"Panel1", "Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Label2", "Label11",
                    "UnitLabel", "ChannelLabel", "StringGrid1", "PaintBox1"}},
        {&source, {"Panel1", "Button1", "Button2", "Button4", "Button5", "Button7", "Button8", "Button30",
                   "Label196", "Edit1", "BlockTimer", "StringGrid1"}},
    };
    // Looks for two different slips: a name given to two components, which a lookup by name could
    // not tell apart, and a name the family promises that no component carries.
    for (const auto& [window, names] : families) {
        SCOPED_TRACE(window->className().toStdString());
        QStringList seen;
        for (QObject* c : window->components()) {
            EXPECT_FALSE(seen.contains(c->objectName())) << c->objectName().toStdString();
            seen << c->objectName();
        }
        for (const QString& name : names)
            EXPECT_NE(window->component(name), nullptr) << name.toStdString();
    }
}

TEST_F(InstrumentWindowTest, AThermometerFlipsItsFlagInColumnSixAndOpensTheUnitsDialogFromColumnTwo)
{
    ThermometerWindow w(QStringLiteral("TTestThermometer"), QStringLiteral("Thermometer"));
    w.StringGrid1->setRowCount(3);
    w.StringGrid1->setCell(0, 2, QStringLiteral("B1"));
    w.StringGrid1->setCell(2, 2, QStringLiteral("K"));
    QString openedFor;
    instrumentWindowHost().openUnitsDialog = [&](InstrumentWindow&, const QString& channel, const QString& units) {
        openedFor = channel + QLatin1Char('/') + units;
    };
    // The mouse handlers take pixel positions, so the centre of a cell stands for a click in it.
    const auto at = [&](int col, int row) { return w.StringGrid1->cellRect(col, row).center(); };
    // The flag flips on the press in column 6, while its text is kept in column 5. The units
    // dialog opens on the release in column 2, with the row's channel and unit.
    w.gridMouseDown(Qt::LeftButton, Qt::NoModifier, at(6, 2).x(), at(6, 2).y());
    EXPECT_TRUE(w.rowLogged(2));
    EXPECT_EQ(w.StringGrid1->cells(5, 2), QStringLiteral("TRUE"));
    w.gridMouseUp(Qt::LeftButton, Qt::NoModifier, at(2, 2).x(), at(2, 2).y());
    EXPECT_EQ(openedFor, QStringLiteral("B1/K"));
    EXPECT_EQ(w.ChannelLabel->caption(), QStringLiteral("1"));
    w.setCurrentRow(2);
    EXPECT_EQ(w.Label2->caption(), QStringLiteral("1"));
}

// A stored reading repaints the cells it wrote and the marker and flag columns, nothing
// else of the grid; with the readings page behind another, nothing of the grid paints.
TEST_F(InstrumentWindowTest, AStoredReadingRepaintsItsCellsMarkersAndFlagsOnly)
{
    TwoStepWindow w(TimeoutAction::None);
    w.grid->setCell(0, 1, QStringLiteral("Setpoint"));
    w.grid->setCell(0, 2, QStringLiteral("Proc Var"));
    // Row 1 gets its reading before the recording starts, so its time and date are already there
    // and a repaint of them later would show up as an extra cell.
    w.storeReading(1, QStringLiteral("30.0"));
    QSet<QPair<int, int>> painted;
    // Records the cells the grid asks to have drawn. As a set it ignores repeats, so a cell
    // painted twice does not matter.
    w.grid->onDrawCell = [&](int col, int row, const QRect&, GridDrawState, QPainter&) { painted.insert({col, row}); };
    // The grid asks for its repaints when the event loop comes round; the paint follows.
    const auto paintedNow = [&] {
        painted.clear();
        QApplication::processEvents();
        QApplication::processEvents();
        return painted;
    };
    // Uses up the repaints still pending from the set-up, which would otherwise count towards the
    // next reading.
    paintedNow();

    // Row 2's first reading: its value, time and date; the date of row 1 stays.
    Clock::advanceMs(1000);
    w.storeReading(2, QStringLiteral("21.5"));
    // Columns 1, 3 and 4 of row 2 are the value, time and date; column 2, the unit, was not
    // written. Columns 5 and 6 repaint in all three rows. Cell (4, 1), the date of row 1, must be
    // missing.
    const QSet<QPair<int, int>> expected{{1, 2}, {3, 2}, {4, 2}, {5, 0}, {5, 1}, {5, 2}, {6, 0}, {6, 1}, {6, 2}};
    EXPECT_EQ(paintedNow(), expected);
    EXPECT_EQ(w.grid->cells(1, 2), QStringLiteral("21.5"));
    EXPECT_EQ(w.currentRow(), 2);

    w.showInterfacePage();
    // The page change may cause repaints of its own; they are discarded here so that the check
    // below sees just the reading and the log line.
    paintedNow();
    Clock::advanceMs(1000);
    w.storeReading(1, QStringLiteral("31.0"));
    w.trafficLog().add(QStringLiteral("a line"));
    EXPECT_TRUE(paintedNow().isEmpty());
    // The reading was stored while the grid was hidden, so its cell has to be painted when the
    // page returns.
    w.showDataPage();
    EXPECT_TRUE(paintedNow().contains({1, 1}));
    EXPECT_EQ(w.grid->cells(1, 1), QStringLiteral("31.0"));
}

TEST_F(InstrumentWindowTest, AStartThatStopsTheTimersLeavesAWindowWhosePortFailsAtRest)
{
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        // The first round leaves COM9 mapped to a missing device, so each round maps it back
        // before its window starts.
        mapComNameForTest(QStringLiteral("COM9"), sim->devicePath());
        PacedWindow w(stops);
        w.startClicked();
        ASSERT_TRUE(w.running());
        ASSERT_TRUE(w.pollTimer->enabled() && w.pacing->enabled());

        mapComNameForTest(QStringLiteral("COM9"), QStringLiteral("/nonexistent/tty"));
        // Start on a running window opens the port again, and this time fails. What is left
        // enabled afterwards depends on whether the start stopped the timers first.
        w.startClicked();
        EXPECT_FALSE(w.running());
        // Without the option the poll timer keeps ticking, so the watchdog's restart
        // tries the port again.
        EXPECT_EQ(w.pollTimer->enabled(), !stops);
        EXPECT_EQ(w.pacing->enabled(), !stops);
    }
}

TEST_F(InstrumentWindowTest, TheHandOverTellsWhetherTheWindowOutlivedTheDataloggers)
{
    MdiFrame frame(QStringLiteral("TMainForm"));
    frame.show();
    // On the heap because a collector deletes it; a window on the stack would be destroyed a
    // second time at the end of the test.
    auto* w = new TwoStepWindow(TimeoutAction::None);
    ClosingCollector first;
    ClosingCollector second;
    // Neither collector has a victim yet, so the window survives. This is the first of the two
    // calls each collector counts.
    EXPECT_TRUE(w->handOverReadings());

    QPointer<InstrumentWindow> window(w);
    first.victim = w;
    // The window is deleted during this call, so the result must come from something other than
    // its members. A caller that gets false must not touch the window again.
    EXPECT_FALSE(w->handOverReadings());
    EXPECT_TRUE(window.isNull());
    // The other datalogger still collects.
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 2);
}

TEST_F(InstrumentWindowTest, FamilyLayerOptionsNameTheComponentsThatPlayEachRole)
{
    // "Start Device" Button9 starts in place of Button1, the title unchanged, and the
    // poll timer takes the window's name for it.
    SetpointSourceWindow device(QStringLiteral("TTestDevice"), QStringLiteral("Device"),
                                SetpointSourceWindow::startDeviceNames(QStringLiteral("Timer1")));
    // The start takes its port name from this caption.
    device.Panel1->setCaption(QStringLiteral("COM9"));
    // Code that handles this family must expect a null pointer for the start button not in use:
    // Button1 here, Button9 in the plain source window below.
    EXPECT_EQ(device.Button1, nullptr);
    EXPECT_EQ(device.component(QStringLiteral("Button1")), nullptr);
    ASSERT_NE(device.Button9, nullptr);
    EXPECT_EQ(device.component(QStringLiteral("Button9")), device.Button9);
    // Only the component's name changes; the member is still BlockTimer, so code inside the class
    // works under either name.
    EXPECT_EQ(device.component(QStringLiteral("Timer1")), device.BlockTimer);
    const QString title = device.Panel2->caption();
    device.Button9Click();
    EXPECT_TRUE(device.running());
    EXPECT_EQ(device.Panel2->caption(), title);

    SetpointSourceWindow source(QStringLiteral("TTestSource"), QStringLiteral("Source"));
    EXPECT_EQ(source.Button9, nullptr);
    EXPECT_EQ(source.component(QStringLiteral("Button1")), source.Button1);

    // A readout keeps Label1 for its last reply: the graph's captions go by other names.
    ReadoutWindow readout(QStringLiteral("TTestReadout"), QStringLiteral("Readout"));
    for (const char* name : {"Label1", "Label8", "Label9", "Label10"})
        EXPECT_EQ(readout.component(QString::fromLatin1(name)), nullptr) << name;
    QStringList captions;
    // Picks out the labels placed directly on the graph panel, in the order the window lists its
    // components, which the expected captions follow.
    for (QObject* c : readout.components())
        if (auto* label = dynamic_cast<Label*>(c); label && label->parent() == readout.graphPanel)
            captions << label->caption();
    EXPECT_EQ(captions, (QStringList{"Range:", "Decimals", "Max", "Min"}));
}
