/*
 * Drives a real TJulaboBathWindow against a simulated bath and checks what the bath receives and
 * what the window then shows. The fixture maps COM5 to the simulator's device and makes one window
 * for it, and most cases then call Button1Click to start polling. From there a test waits until
 * the simulator has heard a request and calls BlockTimerTimer itself, so each step runs at a known
 * moment. Time-outs are produced by moving Clock forward instead of waiting. Dialogs and the
 * frame's services are replaced by scripted ones, which are shared global state and are therefore
 * reset around each test.
 */
#include "devices/baths/julabo_bath_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/common/frames/reading_collector.h"
#include "devices/window_classes.h"
#include "forms/forms.h"
#include "grid_pictures.h"
#include "interface/device_registry.h"
#include "locale_guard.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/julabo_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// The datalogger as the hand-over sees it: records what the grid held at each call.
class FakeDatalogger : public Form, public ReadingCollector {
public:
    // The form class name is fixed and the caption varies, because the tests check that the
    // caption alone decides who receives the hand-over.
    explicit FakeDatalogger(const QString& caption) : Form(QStringLiteral("TDataLoggerWindow"))
    {
        setCaption(caption);
    }
    void CollectDeviceReadings() override
    {
        // Counted even when no window is set, so a logger can serve as a plain call counter.
        ++calls;
        if (window)
            seen << window->StringGrid1->cells(1, 2) + "|" + window->Label196->caption();
    }
    int calls = 0;
    // Guarded pointer: it turns null when the bath window is deleted, so a late call does not read
    // a dead grid.
    QPointer<TJulaboBathWindow> window;
    QStringList seen;
};

// Fills the text tables and puts each current text back to its default. The tables are global, so
// a caption changed by one test, such as DynamicCaptions[69], would otherwise still be there when
// the next one compares captions.
void useDefaultTexts()
{
    InitMessageTexts();
    InitDynamicCaptions();
    InitPropertyCaptions();
    for (auto* table : {&MessageTexts})
        for (TextEntry& e : *table)
            e.current = e.defaultText;
    for (TextEntry& e : DynamicCaptions)
        e.current = e.defaultText;
    for (TextEntry& e : PropertyCaptions)
        e.current = e.defaultText;
}

// Delivers a mouse event to the middle of a grid cell. It goes to the viewport, since that is the
// widget a scroll area takes mouse input on, and sendEvent runs the handlers before it returns, so
// the result can be checked on the next line.
void mouseOnCell(StringGrid* grid, int col, int row, QEvent::Type type,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint at = grid->cellRect(col, row).center();
    QWidget* target = grid->viewport();
    // Qt reports the buttons held after the event: a press includes the left button, a release no
    // longer does. The button that caused the event is the left one in both cases.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, modifiers);
    QApplication::sendEvent(target, &event);
}

// Sets up frame, simulator and one window per test. The simulator and its port mapping must exist
// before a window is started, and the windows must go before either of them on the way down.
class JulaboBathWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        useDefaultTexts();
        // Clears the hooks before a window is made, because the constructor already reads some of
        // them, such as the window width and height.
        instrumentWindowHost() = {};
        frame = std::make_unique<MdiFrame>(QStringLiteral("TMainForm"));
        frame->setBounds(0, 0, 1024, 768);
        frame->show();
        // The bath starts at 21.25 degrees with a setpoint of 30.0; the expected readings in the
        // tests are these values.
        sim = std::make_unique<JulaboSimulator>(21.25, 30.0);
        ASSERT_TRUE(sim->isOpen());
        // Without drift the temperature stays at exactly 21.25, so replies can be compared as
        // text.
        sim->setDriftStep(0);
        mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());
        window = createWindow(QStringLiteral("COM5"));
    }

    // Windows go first, while the simulator and the frame they use still exist. The deferred
    // deletions are flushed by hand because no event loop runs here to carry them out.
    void TearDown() override
    {
        // Windows that a test closed and flushed have become null in the list, and deleting null
        // does nothing.
        for (QPointer<TJulaboBathWindow> w : created)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearTestComMappings();
        sim.reset();
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        instrumentWindowHost() = {};
    }

    // As the interface window creates and fills it.
    TJulaboBathWindow* createWindow(const QString& port)
    {
        auto* w = new TJulaboBathWindow();
        w->setCaption(QStringLiteral("Julabo Calibration Bath on ") + port);
        w->Panel1->setCaption(port);
        // Row 0 holds the headings, row 1 the setpoint and row 2 the measured temperature. Columns
        // 5 and 6, the log flag and the marker, get no heading here.
        w->StringGrid1->setRowCount(3);
        for (int c = 1; c <= 4; ++c)
            w->StringGrid1->setCell(c, 0, PropertyCaptions[c].current);
        w->StringGrid1->setCell(0, 1, PropertyCaptions[32].current);
        w->StringGrid1->setCell(0, 2, PropertyCaptions[31].current);
        // Registers the window for TearDown, so tests may create further windows without deleting
        // them.
        created << w;
        return w;
    }

    // Ticks once the simulator has heard the n-th request (and its reply, if any, waits).
    void tickAfterRequest(int n)
    {
        // n counts all requests since the simulator was made, not those of the current cycle. A
        // failed assertion leaves only this helper; the test itself runs on.
        ASSERT_TRUE(sim->waitForRequests(n)) << "request " << n << " never came";
        window->BlockTimerTimer();
    }

    // Lets the watchdog run out on the program's clock and ticks; the next request goes out
    // once the answer given up on can no longer come, at the tick after that wait.
    void tickAfterSilence()
    {
        // The step is given up when more than 10000 ms have passed, so 10001 is the shortest
        // advance that triggers it.
        Clock::advanceMs(10001);
        window->BlockTimerTimer();
        passLateAnswerWait();
    }

    // Takes the window past the hold that follows a time-out or a restart. One tick inside the
    // hold must write nothing; after the clock has moved by the hold time, the next tick sends the
    // request. Without a hold it does nothing, so callers need not check first.
    void passLateAnswerWait()
    {
        if (!window->session().holdingForLateAnswer())
            return;
        // What the window writes, not what the bath has heard yet: the bath may still be
        // taking the request given up on.
        const qint64 written = window->port().bytesWritten();
        window->BlockTimerTimer();
        EXPECT_EQ(window->port().bytesWritten(), written)
            << "a request went out while the answer given up on could still come";
        Clock::advanceMs(window->session().lateAnswerHoldMs());
        window->BlockTimerTimer();
    }

    // Waits for bytes sent by the simulator to reach the window's port.
    void waitForWaiting(int count)
    {
        // Ticking before the bytes have arrived would find only part of them, and the tests on
        // split and joined replies depend on exactly what one tick sees.
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= count; }));
    }

    std::unique_ptr<MdiFrame> frame;
    std::unique_ptr<JulaboSimulator> sim;
    // Plain pointer that dangles once the window is closed and deleted; tests that close it and
    // look at it afterwards take a QPointer first.
    TJulaboBathWindow* window = nullptr;
    QList<QPointer<TJulaboBathWindow>> created;
};

} // namespace

TEST_F(JulaboBathWindowTest, CreationPlacesTheWindowAndShowsTheCurrentCaptions)
{
    // The hooks must be set before createWindow, since the window places itself while it is
    // constructed. With an interface window 250 wide, the left edge is expected at 250 + 1 = 251.
    instrumentWindowHost().interfaceWindowWidth = [] { return 250; };
    instrumentWindowHost().childWindowHeight = [] { return 600; };
    // Only this one caption differs from its default, which shows that the button takes the
    // current text and not the default one.
    DynamicCaptions[69].current = QStringLiteral("Starten");
    auto* w = createWindow(QStringLiteral("COM7"));
    EXPECT_EQ(w->left(), 251);
    EXPECT_EQ(w->top(), 0);
    EXPECT_EQ(w->height(), 600);
    EXPECT_TRUE(w->borderless());
    EXPECT_EQ(w->Button7->caption(), "Interface");
    EXPECT_EQ(w->Button4->caption(), "Remove");
    EXPECT_EQ(w->Button1->caption(), "Starten");
    EXPECT_EQ(w->Button2->caption(), "Graph");
    EXPECT_EQ(w->Panel2->caption(), "Julabo Calibration Bath");
    EXPECT_EQ(w->StringGrid1->colCount(), 7);
    EXPECT_EQ(w->StringGrid1->colWidths(5), 17);
    EXPECT_EQ(w->StringGrid1->colWidths(6), 17);
    EXPECT_EQ(w->Edit4->text(), "100");
    EXPECT_EQ(w->Edit5->text(), "0");
    EXPECT_EQ(w->notebook->activePage(), "User Data");
    // Components answer to their own names, for translation and interface files.
    EXPECT_EQ(w->component<Label>("Label196"), w->Label196);
    EXPECT_EQ(w->component<Button>("Button30"), w->Button30);
}

TEST_F(JulaboBathWindowTest, PagesAndTitlesFollowTheBarButtons)
{
    window->Button7Click();
    EXPECT_EQ(window->notebook->activePage(), "User Data");
    EXPECT_EQ(window->Panel2->caption(), "Julabo Bath - Channel Data");
    window->Button2Click();
    EXPECT_EQ(window->notebook->activePage(), "Graph");
    EXPECT_EQ(window->Panel2->caption(), "Julabo Bath - Channel Graph");
    window->Panel1Click();
    EXPECT_EQ(window->notebook->activePage(), "Interface");
    EXPECT_EQ(window->Panel2->caption(), "Julabo Bath - Interface");
    window->Button7Click();
    window->Button1Click();
    EXPECT_EQ(window->notebook->activePage(), "User Data");
    EXPECT_EQ(window->Panel2->caption(), "Julabo Bath - Interface");

    // Shift-click on the grid shows the traffic, on the notebook the readings; other clicks nothing.
    mouseOnCell(window->StringGrid1, 2, 1, QEvent::MouseButtonPress);
    EXPECT_EQ(window->notebook->activePage(), "User Data");
    // Shift has to be the only modifier: together with Ctrl the click leaves the page as it was.
    mouseOnCell(window->StringGrid1, 2, 1, QEvent::MouseButtonPress, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(window->notebook->activePage(), "User Data");
    mouseOnCell(window->StringGrid1, 2, 1, QEvent::MouseButtonPress, Qt::ShiftModifier);
    EXPECT_EQ(window->notebook->activePage(), "Interface");
    window->notebookMouseDown(Qt::LeftButton, Qt::ShiftModifier, 5, 5);
    EXPECT_EQ(window->notebook->activePage(), "User Data");
}

TEST_F(JulaboBathWindowTest, StartOpensThePortAtTheBathsLineSettingsAndAsksForTheTemperature)
{
    window->Button1Click();
    EXPECT_TRUE(window->running());
    ASSERT_TRUE(window->port().lineSettings().has_value());
    // 4800 baud, 7 data bits, even parity and 1 stop bit. A mismatch with the bath's own settings
    // would garble the traffic in both directions.
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{4800, 7, 'E', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_FALSE(window->port().dtrRaised());
    // Start itself sends the first request; the test has made no tick yet.
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->receivedText(), QByteArray("in_pv_00\r"));
    EXPECT_TRUE(window->BlockTimer->enabled());
    EXPECT_EQ(window->BlockTimer->interval(), 200);
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    // Both rows are logged from Start on.
    EXPECT_EQ(window->StringGrid1->cells(5, 1), "TRUE");
    EXPECT_EQ(window->StringGrid1->cells(5, 2), "TRUE");
}

TEST_F(JulaboBathWindowTest, OneCycleSendsTheFiveCommandsAndStoresTheTwoReadings)
{
    // A setpoint in Edit1 makes step 1 send out_sp_00, and the ticked box makes step 4 send
    // out_mode_05 with 1. With the field empty and the box clear, the cycle contains in_pv_00 and
    // out_mode_05 0 in their place.
    window->Edit1->setText("30.5");
    window->CheckBox1->setChecked(true);
    window->Button1Click();

    tickAfterRequest(1);   // in_pv_00, answered
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "21.25");
    EXPECT_EQ(window->StringGrid1->cells(2, 2), "");
    EXPECT_EQ(window->StringGrid1->cells(3, 2), timeText(Clock::now()));
    EXPECT_EQ(window->StringGrid1->cells(4, 2), dateText(Clock::now()));
    EXPECT_EQ(window->Label197->caption(), "PV: 21.25");
    // Label196 holds the number of the grid row written last: 2 for the temperature here, 1 once
    // the setpoint has been read back.
    EXPECT_EQ(window->Label196->caption(), "2");

    // The clock is moved only after the bath has heard the command, so the time-out belongs to
    // this request and not to the one before.
    ASSERT_TRUE(sim->waitForRequests(2));
    tickAfterSilence();    // out_sp_00 draws no answer
    ASSERT_TRUE(sim->waitForRequests(3));
    tickAfterSilence();    // out_mode_01
    tickAfterRequest(4);   // in_sp_00, answered
    // The bath started at 30.0, so 30.5 here shows that the setpoint sent in step 1 was accepted
    // and then read back. The grid keeps the short form while the label has two decimals.
    EXPECT_EQ(window->StringGrid1->cells(1, 1), "30.5");
    EXPECT_EQ(window->Label199->caption(), "SP: 30.50");
    EXPECT_EQ(window->Label196->caption(), "1");
    ASSERT_TRUE(sim->waitForRequests(5));
    tickAfterSilence();    // out_mode_05
    ASSERT_TRUE(sim->waitForRequests(6));

    EXPECT_EQ(sim->receivedText(), QByteArray("in_pv_00\r"
                                              "out_sp_00 30.5\r"
                                              "out_mode_01 0\r"
                                              "in_sp_00\r"
                                              "out_mode_05 1\r"
                                              "in_pv_00\r"));
    EXPECT_TRUE(sim->circulatorOn());
    // The step number has wrapped from 4 to 0, and the sixth request already belongs to the next
    // cycle.
    EXPECT_EQ(window->pollStep(), 0);
    // Commands and replies are logged with their time; a time-out adds no line.
    const QStringList log = window->Memo1->lines().toStringList();
    const QString spaces(12, ' ');
    // Six commands and two replies make eight lines. The answer to the sixth command is not
    // counted, because no tick has taken it from the port yet.
    ASSERT_EQ(log.size(), 8);
    EXPECT_TRUE(log[0].startsWith("in_pv_00\r" + spaces));
    EXPECT_TRUE(log[1].startsWith("21.25" + spaces));
    EXPECT_TRUE(log[2].startsWith("out_sp_00 30.5\r" + spaces));
    EXPECT_TRUE(log[3].startsWith("out_mode_01 0\r" + spaces));
}

TEST_F(JulaboBathWindowTest, WithoutASetpointStepOneAsksForTheTemperatureAndStoresNothing)
{
    window->Button1Click();
    tickAfterRequest(1);
    sim->setTemperature(22.0);
    tickAfterRequest(2);
    // The list counts from 0, so value(1) is the second request. For an index past the end,
    // value() gives an empty array, which fails the comparison instead of crashing.
    EXPECT_EQ(sim->requests().value(1), QByteArray("in_pv_00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "21.25");
    EXPECT_EQ(window->Label196->caption(), "2");
    // The reply still completes step 1 and moves the cycle on, although neither the grid nor the
    // row number changed.
    EXPECT_EQ(window->pollStep(), 2);
}

TEST_F(JulaboBathWindowTest, ThePollTimerDrivesTheCycleOnItsOwn)
{
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));
    // The one case that leaves the ticking to the real timer: at 200 ms per tick, 2000 ms leaves
    // room for about ten.
    EXPECT_TRUE(processEventsUntil([&] { return window->StringGrid1->cells(1, 2) == "21.25"; }, 2000));
}

TEST_F(JulaboBathWindowTest, AReplyThatIsNoNumberIsStoredAsTheSentinel)
{
    FakeDatalogger logger(QStringLiteral("Datalogger"));
    sim->setGarbage("abc\r\n");
    window->Button1Click();
    tickAfterRequest(1);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "-1000");
    // The label shows the reply as it came, while the grid and the trend take -1000 in place of a
    // number.
    EXPECT_EQ(window->Label197->caption(), "PV: abc");
    EXPECT_EQ(logger.calls, 1);
    // Index 1 is grid row 2, and 99 is the place of the newest point.
    EXPECT_EQ(window->trendHistory().values(1)[99], -1000);
}

TEST_F(JulaboBathWindowTest, EveryReplyIsHandedToEachWindowCaptionedExactlyDatalogger)
{
    FakeDatalogger logger(QStringLiteral("Datalogger"));
    // A second window with the same caption shows that the hand-over does not stop at the first
    // match.
    FakeDatalogger second(QStringLiteral("Datalogger"));
    FakeDatalogger lookalike(QStringLiteral("Datalogger 2"));
    FakeDatalogger lowerCase(QStringLiteral("datalogger"));
    logger.window = window;
    window->Button1Click();
    tickAfterRequest(1);
    EXPECT_EQ(logger.seen, QStringList{"21.25|2"});   // the grid is written before the hand-over
    tickAfterRequest(2);                                 // a reply that stores no row
    EXPECT_EQ(logger.calls, 2);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(lookalike.calls, 0);
    EXPECT_EQ(lowerCase.calls, 0);
    // A time-out is no reply: no hand-over.
    ASSERT_TRUE(sim->waitForRequests(3));
    // The third request is out_mode_01, which the bath does not answer, so this step can end only
    // by time-out.
    tickAfterSilence();
    EXPECT_EQ(logger.calls, 2);
}

TEST_F(JulaboBathWindowTest, ASilentStepMovesOnAfterTenSecondsOfTheProgramsClock)
{
    sim->setSilent(true);
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));
    Clock::advanceMs(10000);
    window->BlockTimerTimer();
    EXPECT_EQ(window->pollStep(), 0);   // exactly 10 s is not yet later
    Clock::advanceMs(1);
    window->BlockTimerTimer();
    EXPECT_EQ(window->pollStep(), 1);
    passLateAnswerWait();
    ASSERT_TRUE(sim->waitForRequests(2));
    // A bath that never answers gets the five commands, each once the last one's answer
    // can no longer come.
    for (int n = 3; n <= 6; ++n) {
        tickAfterSilence();
        ASSERT_TRUE(sim->waitForRequests(n));
    }
    // The second in_pv_00 stands in for out_sp_00 because no setpoint is entered, and the last one
    // opens the next cycle. Silence changes the pace but not the order of the commands.
    EXPECT_EQ(sim->requests(),
              (QList<QByteArray>{"in_pv_00", "in_pv_00", "out_mode_01 0", "in_sp_00", "out_mode_05 0",
                                 "in_pv_00"}));
    // One line for each of the six commands; without replies nothing else is logged.
    EXPECT_EQ(window->Memo1->lines().count(), 6);
}

TEST_F(JulaboBathWindowTest, APortInUseIsReportedAndNothingIsSent)
{
    // Opened through the program's own port class, so the window's attempt fails and the message
    // can say that the port is in use within this program.
    SerialPort other;
    ASSERT_TRUE(other.open(QStringLiteral("COM5")));
    window->Button1Click();
    EXPECT_FALSE(window->running());
    EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{MessageTexts[14].current + "\n\nCOM5 (" + deviceForComName(QStringLiteral("COM5")) + "): in use elsewhere in this program"});
    EXPECT_FALSE(window->BlockTimer->enabled());
    // A tick on a window that is not running must not write to the port either.
    window->BlockTimerTimer();
    EXPECT_FALSE(sim->waitForBytes(1, 50));
}

TEST_F(JulaboBathWindowTest, StartTwiceClosesTheFirstHandleAndBeginsAgainAtStepZero)
{
    window->Button1Click();
    // The first request is answered and its answer is in the port; the second will not be,
    // so its answer can only come late.
    ASSERT_TRUE(sim->waitForRequests(1));
    // Switched off only after the first request was heard, so the first answer is sent and the
    // second request gets none.
    sim->setSilent(true);
    // Waits until all bytes the bath has sent are either read or waiting in the port, so the next
    // tick finds the whole answer. A negative waiting count is taken as 0 to keep it from lowering
    // the sum.
    ASSERT_TRUE(waitUntil([&] {
        return window->port().bytesTaken() + std::max(window->port().bytesWaiting(), 0) >= sim->bytesSentInAll();
    }));
    tickAfterRequest(1);
    EXPECT_EQ(window->pollStep(), 1);
    // The port is opened exclusively: a handle left open would make this fail.
    window->Button1Click();
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    // The second request was awaited: the new cycle begins once its answer can no longer come.
    passLateAnswerWait();
    EXPECT_EQ(window->pollStep(), 0);
    // The simulator counts on across the restart: one request from the first step, one from the
    // second and one from the new cycle make three.
    ASSERT_TRUE(sim->waitForRequests(3));
    EXPECT_EQ(sim->requests().value(2), QByteArray("in_pv_00"));
    window->close();
    SerialPort after;
    // Opening succeeds only if close() has let go of the port, as it is opened exclusively.
    EXPECT_TRUE(after.open(QStringLiteral("COM5")));
}

TEST_F(JulaboBathWindowTest, ARepliesSplitOverTicksAndSeveralInOneTickAreEachHandledOnce)
{
    // With the simulator silent, the port receives nothing but the bytes this test sends.
    sim->setSilent(true);
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));

    sim->send("21.");
    waitForWaiting(3);
    window->BlockTimerTimer();
    // No line end has arrived, so the part stays in the buffer and nothing is stored.
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "");
    EXPECT_EQ(window->receiveBuffer().contents(), QByteArray("21."));

    // The end of one reply and the start of another in one tick: the reply sends the next
    // request, and what came before that request answers nothing.
    sim->send("5\r\n22.");
    // "5\r\n22." is 1 + 2 + 3 = 6 bytes. The tick completes "21." to "21.5" and drops the "22."
    // that came too early.
    waitForWaiting(6);
    window->BlockTimerTimer();
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "21.5");
    EXPECT_EQ(window->pollStep(), 1);
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(window->receiveBuffer().contents(), QByteArray());

    // Two whole replies in one tick complete one step: the second is never filed under
    // the request the first one sent.
    sim->send("22.0\r\n23.0\r\n");
    waitForWaiting(12);
    window->BlockTimerTimer();
    // 22.0 completes step 1 and 23.0 is thrown away. If it were kept, it would count as the answer
    // to out_mode_01 and the step would be 3.
    EXPECT_EQ(window->pollStep(), 2);
    ASSERT_TRUE(sim->waitForRequests(3));
    EXPECT_EQ(sim->requests().value(2), QByteArray("out_mode_01 0"));
    EXPECT_EQ(window->receiveBuffer().contents(), QByteArray());
    // A further tick finds nothing left over, so the step stays and no fourth request goes out.
    window->BlockTimerTimer();
    EXPECT_EQ(window->pollStep(), 2);
    EXPECT_FALSE(sim->waitForRequests(4, 50));
}

TEST_F(JulaboBathWindowTest, AReplyLongerThanTheReceiveBufferIsDroppedSafely)
{
    sim->setSilent(true);
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));
    sim->send(QByteArray(500, 'x') + "\r\n");
    waitForWaiting(502);
    window->BlockTimerTimer();
    // The runaway bytes went; what came after the last clearing ends as one reply.
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "-1000");
    // The limit is checked after the tick, when 502 bytes have passed through the buffer.
    EXPECT_LE(window->receiveBuffer().count(), 190);
}

TEST_F(JulaboBathWindowTest, TheTrafficLogNeverShowsMoreThan51Lines)
{
    window->Button1Click();
    int most = 0;
    int requests = 1;
    for (int cycle = 0; cycle < 12; ++cycle) {
        for (int step = 0; step < 5; ++step) {
            ASSERT_TRUE(sim->waitForRequests(requests));
            // Steps 2 and 4 send the two out_mode commands, which get no answer. Step 1 is
            // answered here because, without a setpoint, it asks for the temperature.
            if (step == 2 || step == 4)
                tickAfterSilence();
            else
                window->BlockTimerTimer();
            ++requests;
            most = std::max(most, window->Memo1->lines().count());
            ASSERT_LE(window->Memo1->lines().count(), 51);
        }
    }
    // The run logs 61 commands and 36 replies, 97 lines in all, so the limit is really reached.
    // Requiring exactly 51 also catches a log that is cut too early.
    EXPECT_EQ(most, 51);
}

TEST_F(JulaboBathWindowTest, TheSetpointGoesOutWithADecimalPointOnACommaLocale)
{
    // The decimal comma applies to what the user types and sees, while the bath's protocol keeps
    // the point: "25,5" goes out as 25.5, and the reply 21.25 is shown as "21,25".
    LocaleGuard locale(',');
    window->Edit1->setText(formatGeneral(25.5));
    EXPECT_EQ(window->Edit1->text(), "25,5");
    window->Button1Click();
    tickAfterRequest(1);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "21,25");
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests().value(1), QByteArray("out_sp_00 25.5"));
    EXPECT_EQ(sim->setpoint(), 25.5);
}

TEST_F(JulaboBathWindowTest, ASetpointTooLongForTheCommandIsRefusedOnceAndNotSent)
{
    // The longest accepted text has 51 characters. With the 10 of "out_sp_00 " that makes 61, or
    // 62 with the closing \r, and one character more is refused.
    window->Edit1->setText(QString(52, '1'));
    window->Button1Click();
    int requests = 1;
    // Two cycles: the refusal is reported at the first only.
    for (int step = 0; step < 10; ++step) {
        ASSERT_TRUE(sim->waitForRequests(requests));
        if (step % 5 == 2 || step % 5 == 4)
            tickAfterSilence();
        else
            window->BlockTimerTimer();
        ++requests;
    }
    EXPECT_EQ(sim->requests().value(1), QByteArray("in_pv_00"));
    // Indices 1 and 6 are step 1 of the first and second cycle, five requests apart. Both times
    // the refused setpoint is replaced by a temperature request, so the cycle keeps its rhythm.
    EXPECT_EQ(sim->requests().value(6), QByteArray("in_pv_00"));
    EXPECT_FALSE(sim->receivedText().contains("out_sp_00"));
    EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{MessageTexts[27].current + QLatin1Char('\n') + window->caption()});
    EXPECT_EQ(sim->setpoint(), 30.0);

    // A text that fits goes out again.
    window->Edit1->setText(QString(51, '1'));
    // Ten steps have led to request 11, step 0 of the third cycle. Its answer brings on request
    // 12, index 11, which is step 1 and carries the new setpoint.
    tickAfterRequest(requests);
    ASSERT_TRUE(sim->waitForRequests(requests + 1));
    EXPECT_EQ(sim->requests().value(11), "out_sp_00 " + QByteArray(51, '1'));
}

TEST_F(JulaboBathWindowTest, SendChangesNothingByItself)
{
    window->Button1Click();
    ASSERT_TRUE(sim->waitForRequests(1));
    window->Edit1->setText("40");
    window->Button8Click();
    window->Button8->click();
    // Reaches the button through the interface as a caller would that knows just a Form: the
    // dynamic_cast crosses from one base class to the other and gives null if the window does not
    // implement SetpointReceiver.
    dynamic_cast<SetpointReceiver*>(static_cast<Form*>(window))->Button8Click(nullptr);
    // Nothing goes out at the click. The new value waits in Edit1 until step 1 comes round, as the
    // out_sp_00 40 below shows.
    EXPECT_FALSE(sim->waitForRequests(2, 50));
    tickAfterRequest(1);
    ASSERT_TRUE(sim->waitForRequests(2));
    EXPECT_EQ(sim->requests().value(1), QByteArray("out_sp_00 40"));
}

TEST_F(JulaboBathWindowTest, LogFlagsAreFixedAndAClickBeforeStartBlanksTheRows)
{
    window->StringGrid1->setCell(1, 1, "5");
    window->StringGrid1->setCell(3, 2, "10:00:00");
    // No row is logged yet: the flag text written goes with the rest of both rows.
    mouseOnCell(window->StringGrid1, 5, 1, QEvent::MouseButtonPress);
    for (int row : {1, 2})
        for (int col = 1; col <= 6; ++col)
            EXPECT_EQ(window->StringGrid1->cells(col, row), "") << col << row;
    // Column 0 lies outside the blanked range, so the row titles remain.
    EXPECT_EQ(window->StringGrid1->cells(0, 1), "Setpoint");

    window->Button1Click();
    tickAfterRequest(1);
    // Once the rows are logged, the same click neither clears the flag nor blanks the readings.
    mouseOnCell(window->StringGrid1, 5, 2, QEvent::MouseButtonPress);
    EXPECT_EQ(window->StringGrid1->cells(5, 2), "TRUE");
    EXPECT_TRUE(window->rowLogged(2));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), "21.25");
}

TEST_F(JulaboBathWindowTest, TicksAndMarkerAreDrawnOverTheFlagColumns)
{
    // Before Start: background only (the "TRUE"/"FALSE" text is covered).
    EXPECT_FALSE(cellShowsPicture(*window, 5, 1));
    EXPECT_FALSE(cellShowsPicture(*window, 6, 2));
    window->Button1Click();
    tickAfterRequest(1);
    EXPECT_TRUE(cellShowsPicture(*window, 5, 1));    // tick on a logged row
    EXPECT_TRUE(cellShowsPicture(*window, 6, 2));    // marker on the row Label196 names
    // The marker follows the last stored row, which is row 2 after one temperature reply, so row 1
    // has none.
    EXPECT_FALSE(cellShowsPicture(*window, 6, 1));
}

TEST_F(JulaboBathWindowTest, TheSetpointCellOpensTheSetpointDialogForThisWindow)
{
    InstrumentWindow* servedWindow = nullptr;
    QString shown;
    int opened = 0;
    instrumentWindowHost().openSetpointDialog = [&](InstrumentWindow& w, const QString& text) {
        servedWindow = &w;
        shown = text;
        ++opened;
    };
    window->StringGrid1->setCell(1, 1, "37.5");
    // Neither another column of the setpoint row nor the value column of another row opens the
    // dialog; it takes both column 1 and row 1.
    mouseOnCell(window->StringGrid1, 2, 1, QEvent::MouseButtonRelease);
    mouseOnCell(window->StringGrid1, 1, 2, QEvent::MouseButtonRelease);
    EXPECT_EQ(opened, 0);
    mouseOnCell(window->StringGrid1, 1, 1, QEvent::MouseButtonRelease);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(servedWindow, window);
    EXPECT_EQ(shown, "37.5");
}

TEST_F(JulaboBathWindowTest, RangePresetsAndApply)
{
    window->ComboBox1->setItemIndex(4);
    window->rangePresetChanged();
    EXPECT_EQ(window->Edit4->text(), "50");
    EXPECT_EQ(window->Edit5->text(), "-50");
    EXPECT_EQ(window->graphMax(), 50);
    EXPECT_EQ(window->graphMin(), -50);

    struct Case {
        const char* max;
        const char* min;
    };
    // Equal limits, a minimum above the maximum, a text that is no number and empty fields: each
    // is refused with the same message, and the fields return to the range in force, 50 and -50.
    for (const Case& c : {Case{"10", "10"}, Case{"5", "10"}, Case{"abc", "0"}, Case{"", ""}}) {
        // Clears the record so that each case sees its own message and not those of the cases
        // before.
        scriptedDialogs().clear();
        window->Edit4->setText(c.max);
        window->Edit5->setText(c.min);
        window->Button3->click();
        EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{MessageTexts[16].current}) << c.max;
        EXPECT_EQ(window->Edit4->text(), "50");
        EXPECT_EQ(window->Edit5->text(), "-50");
        EXPECT_EQ(window->graphMax(), 50);
    }
    scriptedDialogs().clear();
    window->Edit4->setText("12.5");
    window->Edit5->setText("-3");
    window->Button3->click();
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    EXPECT_EQ(window->graphMax(), 12.5);
    EXPECT_EQ(window->graphMin(), -3);

    // "Specify..." changes nothing but shows the current range.
    window->ComboBox1->setItemIndex(5);
    window->rangePresetChanged();
    EXPECT_EQ(window->graphMax(), 12.5);
    EXPECT_EQ(window->Edit4->text(), "12.5");
}

TEST_F(JulaboBathWindowTest, EveryReplyAddsATrendPointThatThePaintBoxDraws)
{
    window->Button1Click();
    tickAfterRequest(1);
    sim->setTemperature(22.0);
    tickAfterRequest(2);
    const TrendHistory& trend = window->trendHistory();
    ASSERT_EQ(trend.rowCount(), 2);
    EXPECT_EQ(trend.scrollCounter(), 2);
    // The first reply's point has moved from 99 to 98 to make room for the second. Each reply adds
    // a point for both rows, even if it stores nothing.
    EXPECT_EQ(trend.values(1)[98], 21.25);
    EXPECT_EQ(trend.values(1)[99], 21.25);   // step 1's reply stores nothing
    EXPECT_EQ(trend.values(0)[99], -1000);   // row 1 still empty
    QImage image(300, 240, QImage::Format_RGB32);
    // Red is not used by the graph as tested here, so an unpainted pixel would fail the checks for
    // white and black.
    image.fill(Qt::red);
    QPainter painter(&image);
    window->PaintTrendGraph(painter, image.size());
    painter.end();
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    // The one segment of row 2 (21.25 to 21.25) runs level at yb - R(21.25 x 2) = 178, ending on the axis.
    EXPECT_EQ(image.pixelColor(249, 178), QColor(Qt::black));
    // Only the last two points hold readings. Left of their segment the history is still empty,
    // and no line may be drawn there.
    EXPECT_EQ(image.pixelColor(240, 178), QColor(Qt::white));
}

TEST_F(JulaboBathWindowTest, TheFramesTipsButtonTurnsTheTipsOfEveryJulaboWindowOnAndOff)
{
    bool tipsOn = false;
    instrumentWindowHost().tipsShown = [&] { return tipsOn; };
    auto* second = createWindow(QStringLiteral("COM6"));
    EXPECT_EQ(window->balloonTips(), nullptr);
    EXPECT_TRUE(window->StringGrid1->toolTip().isEmpty());

    // The frame's tips button: flips its caption, then runs the toggle of each Julabo window.
    auto clickTipsButton = [&] {
        tipsOn = !tipsOn;
        // The lookup goes by class name, and the static_cast relies on that name belonging to this
        // one type.
        for (Form* child : frame->childrenOfClass(QStringLiteral("TJulaboBathWindow")))
            static_cast<TJulaboBathWindow*>(child)->Button5Click();
    };
    clickTipsButton();
    for (TJulaboBathWindow* w : {window, second}) {
        ASSERT_NE(w->balloonTips(), nullptr);
        const auto& tools = w->balloonTips()->tools();
        ASSERT_EQ(tools.size(), 8);
        // The order matters: tool i is compared with control i.
        const QList<QWidget*> controls{w->StringGrid1, w->Panel1, w->Button7, w->Button4,
                                       w->Button1, w->Button2, w->Memo1, w->Panel4};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(tools[i].control, controls[i]);
            EXPECT_EQ(tools[i].title, "Information");
            EXPECT_TRUE(controls[i]->toolTip().contains("Information"));
            // Qt counts this in milliseconds, so a tip stays for up to 20 seconds.
            EXPECT_EQ(controls[i]->toolTipDuration(), 20000);
        }
        EXPECT_TRUE(tools[1].text.endsWith("operation "));
        EXPECT_TRUE(tools[0].text.contains("\r\n\r\nClick 'Set'"));
    }
    // Long tips wrap at 450 pixels; short ones keep their width.
    EXPECT_TRUE(window->StringGrid1->toolTip().contains("width=\"450\""));
    EXPECT_FALSE(BalloonTipWindow::tipHtml("Information", "Short", QFont()).contains("width=\"450\""));

    clickTipsButton();
    for (TJulaboBathWindow* w : {window, second}) {
        // Switching off removes the tip object and also empties the tool tips on the controls,
        // which would otherwise keep showing.
        EXPECT_EQ(w->balloonTips(), nullptr);
        EXPECT_TRUE(w->StringGrid1->toolTip().isEmpty());
        EXPECT_TRUE(w->Panel1->toolTip().isEmpty());
    }

    // A window created while tips are on has them at once.
    tipsOn = true;
    auto* third = createWindow(QStringLiteral("COM8"));
    EXPECT_NE(third->balloonTips(), nullptr);
}

TEST_F(JulaboBathWindowTest, RemoveAsksAndClosingDeletesOnlyTheWindowsOwnNode)
{
    QList<Form*> nodesDeleted;
    instrumentWindowHost().deleteOwnTreeNode = [&](Form& w) { nodesDeleted << &w; };
    // COM50 begins with COM5, so a search by the start of the port name would confuse the two
    // windows.
    auto* neighbour = createWindow(QStringLiteral("COM50"));
    Q_UNUSED(neighbour);
    window->Button1Click();

    // The answer has to be set before the click, because the question is asked and answered inside
    // Button4Click.
    scriptedDialogs().answerQuestion(DialogButton::No);
    window->Button4Click();
    EXPECT_EQ(scriptedDialogs().texts("question"), QStringList{MessageTexts[15].current});
    EXPECT_TRUE(nodesDeleted.isEmpty());
    EXPECT_TRUE(frame->mdiChildren().contains(window));

    QPointer<TJulaboBathWindow> closing = window;
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button4Click();
    // The window is closed but not yet deleted at this point, so its address can still be
    // compared; it goes when the deferred deletions are flushed below.
    EXPECT_EQ(nodesDeleted, QList<Form*>{closing.data()});
    EXPECT_FALSE(frame->mdiChildren().contains(closing.data()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    // Its port is free again, and nothing was sent on closing.
    SerialPort after;
    EXPECT_TRUE(after.open(QStringLiteral("COM5")));
    ASSERT_TRUE(sim->waitForRequests(1));
    // The first request is 9 bytes long with its \r, so a tenth byte would mean that closing had
    // sent something.
    EXPECT_FALSE(sim->waitForBytes(10, 50));
    EXPECT_EQ(sim->receivedText(), QByteArray("in_pv_00\r"));
}

TEST_F(JulaboBathWindowTest, ClosingAWindowThatNeverStartedIsQuiet)
{
    QPointer<TJulaboBathWindow> closing = window;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(JulaboBathWindowTest, TheRegistryCreatesTheWindow)
{
    registerInstrumentWindowClasses();
    const WindowClassEntry* entry = deviceRegistry().windowClass(QStringLiteral("TJulaboBathWindow"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(static_cast<bool>(entry->factory));
    QPointer<Form> made = entry->factory();
    ASSERT_NE(dynamic_cast<TJulaboBathWindow*>(made.data()), nullptr);
    EXPECT_EQ(made->className(), "TJulaboBathWindow");
    // This window was not made by createWindow, so TearDown does not know it and the test deletes
    // it itself.
    delete made.data();
    // The registry outlives the test, so the entry is given an empty factory again.
    deviceRegistry().registerFactory(QStringLiteral("TJulaboBathWindow"), {});
}
