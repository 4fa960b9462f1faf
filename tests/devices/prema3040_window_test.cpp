// The Prema 3040 precision thermometer with its rear scanner.

#include "app/main_form.h"
#include "devices/readouts/prema3040_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/fform_simulators.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_log.h"
#include "support/wait_until.h"
#include "locale_guard.h"
#include "timer_stepper.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Commands = QList<QByteArray>;

// Fixture that puts the window on a simulated instrument at COM3 and fires its Timer1 by hand. The
// tests move the measuring cycle on through runUntil, which steps the timer until a condition
// holds, while the simulator keeps what it was sent for comparison with the grid and the log.
class Prema3040Test : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        window = placeWindow<TPrema3040Window>(QStringLiteral("Prema 3040 Precision Thermometer"), QStringLiteral("COM3"),
                                               &sim);
        ASSERT_NE(window, nullptr);
        answerDuringWaits(sim, window);
        stepper = std::make_unique<TimerStepper>(
            window, std::vector<std::pair<Timer*, std::function<void()>>>{{window->Timer1, [this] { window->Timer1Timer(); }}},
            100);
        // Runs ahead of a timer firing, so that the reply to what the window already sent is in
        // before Timer1Timer looks for it. The slow-reply test replaces this hook.
        stepper->beforeFiring = [this] { answered(sim, *window); };
    }
    void duringWait() override
    {
        // Recorded before the base call, and also when slowInstrument skips that call, so the
        // spacing of the waits can be checked in either mode.
        waitLog.record(window->port().bytesWritten());
        // An instrument slower than the window's waits answers after them.
        if (!slowInstrument)
            StartedProgramTest::duringWait();
    }
    bool runUntil(const std::function<bool()>& done) { return stepper->runUntil(done); }
    // Counts readings at the instrument, not in the window. The count can rise before the value
    // reaches the grid, so tests that need the cell wait for it separately.
    int readings() { return int(sim.read([](const Prema3040Instrument& m) { return m.readings.size(); })); }
    Commands readingCommands(int index)
    {
        // An index past the end gives an empty list, which looks the same as a reading without
        // set-up commands. Wait for the reading to exist before comparing.
        return sim.read([index](const Prema3040Instrument& m) { return m.readings.value(index); });
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
    QStringList log() const { return window->Memo1->lines().toStringList(); }

    Prema3040Simulator sim;
    TPrema3040Window* window = nullptr;
    // Declared after sim and so destroyed before it, because its callbacks use both the simulator
    // and the window.
    std::unique_ptr<TimerStepper> stepper;
    WaitLog waitLog;
    bool slowInstrument = false;
};

TEST_F(Prema3040Test, ApplyBuildsThirtyFourOrEighteenRows)
{
    struct Case {
        int rear;
        int rows;
        QString last;
    };
    // Two front channels come on top of the rear ones: 2 + 32 gives 34 rows, 2 + 16 gives 18. The
    // grid has one row more for its heading, hence rows + 1 below.
    const Case cases[] = {{6, 34, "M32T"}, {2, 18, "M16R"}};
    for (const Case& c : cases) {
        window->ComboBox2->setItemIndex(c.rear);
        window->Button7Click();
        ASSERT_EQ(window->StringGrid1->rowCount(), c.rows + 1);
        EXPECT_EQ(cell(0, 1), QStringLiteral("MAR"));
        EXPECT_EQ(cell(0, 2), QStringLiteral("MBR"));
        EXPECT_EQ(cell(0, 3), c.rear == 6 ? QStringLiteral("M01T") : QStringLiteral("M01R"));
        EXPECT_EQ(cell(0, c.rows), c.last);
        // Column 5 tells whether a row is logged. After Apply the first front channel is on and
        // the second is off.
        EXPECT_EQ(cell(5, 1), QStringLiteral("TRUE"));
        EXPECT_EQ(cell(5, 2), QStringLiteral("FALSE"));
        EXPECT_EQ(window->Memo2->lines().toStringList().size(), c.rows);
        // ChannelUnits counts from 0 while channel rows count from 1, so row r has its unit at
        // index r - 1.
        EXPECT_EQ(window->ChannelUnits[0], 0);
        EXPECT_EQ(window->ChannelUnits[1], 3);
    }
    // "CJC on B" only for rear thermocouples with a front resistance thermometer.
    window->ComboBox2->setItemIndex(6);
    window->ComboBox2Change();
    EXPECT_TRUE(window->CheckBox1->isEnabled());
    EXPECT_TRUE(window->RadioButton1->checked());
    window->ComboBox1->setItemIndex(5);
    window->ComboBox1Change();
    EXPECT_TRUE(window->RadioButton3->checked());
    EXPECT_FALSE(window->CheckBox1->isEnabled());
    // The front choice reaches the grid with Apply: the first row, MAR in the cases above, is now
    // MAT.
    window->Button7Click();
    EXPECT_EQ(cell(0, 1), QStringLiteral("MAT"));
}

TEST_F(Prema3040Test, EachChannelIsSetUpTwentyMillisecondsApartThenRead)
{
    // Under a comma locale the reading 23.456 must appear as 23,456 in both the grid and the log.
    const LocaleGuard comma(QLatin1Char(','));
    // The data logger must be open before the readings start, since its first row is checked
    // further down.
    MainForm->Datalogger1Click();
    window->CheckBox1->setChecked(true);
    window->Button7Click();
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM3 Port OPEN"));
    // The identification moves to the first logged row: the front resistance channel.
    ASSERT_TRUE(runUntil([&] { return readings() >= 1; }));
    EXPECT_EQ(readingCommands(0), (Commands{"MAR", "X3", "O4", "U0", "TC"}));
    EXPECT_EQ(window->Label1->caption(), QStringLiteral("PREMA3040,1234,V2,3"));
    // The loop looks at the first five waits, so the size is asserted first. Five waits give four
    // gaps, each exactly 20 ms.
    ASSERT_GE(waitLog.waits().size(), 5u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(waitLog.waits()[i].atMs - waitLog.waits()[i - 1].atMs, 20) << i;
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("23,456"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("C"));
    EXPECT_EQ(window->Label2->caption(), QStringLiteral("0"));
    EXPECT_TRUE(log().contains(QStringLiteral("Received: 23,456MMAR")));
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 1), QStringLiteral("1 Prema 3040  MAR COM3"));

    // A rear thermocouple in Celsius with the cold junction on B; probe output for B.
    clickGridCell(*window, 6, 3);
    // A click in column 6 switches the logged flag shown in column 5. With rows 2 and 3 added,
    // three rows are now logged.
    clickGridCell(*window, 6, 2);
    EXPECT_EQ(cell(5, 3), QStringLiteral("TRUE"));
    // Index 2 is row 3, the channel M01T. Unit 0 is what gives "U0 TC" at the end of its commands.
    window->ChannelUnits[2] = 0;
    const int before = readings();
    // Three rows are logged, so three readings in a row take in each of them once, wherever the
    // cycle stands now. The commands are then joined, which makes the starting row irrelevant.
    ASSERT_TRUE(runUntil([&] { return readings() >= before + 3; }));
    Commands seen;
    for (int i = before; i < before + 3; ++i)
        seen += readingCommands(i);
    EXPECT_TRUE(seen.join(' ').contains("MBR X3 O4 U1"));
    EXPECT_TRUE(seen.join(' ').contains("M01T XK CJA1 VD U0 TC"));
}

TEST_F(Prema3040Test, AReadingIsTheNumberBeforeMOrMissing)
{
    window->Button7Click();
    window->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    struct Case {
        QByteArray value;
        QString shown;
    };
    // "ERROR" is not sent as a value but makes the channel fail. The cases after it must clear
    // that failure again, or their own values would not be tested.
    const Case cases[] = {{"12.345", "12.345"}, {"ERROR", "-1000"}, {"", "-1000"}, {"abc", "-1000"}};
    for (const Case& c : cases) {
        if (c.value == "ERROR")
            sim.change([](Prema3040Instrument& m) { m.failing = "MAR"; });
        else
            sim.change([&](Prema3040Instrument& m) {
                m.failing.clear();
                m.values["MAR"] = c.value;
            });
        const int before = readings();
        // One reading may already be under way with the old value. Waiting for two more leaves
        // time for a reading with the new value to be filed.
        ASSERT_TRUE(runUntil([&] { return readings() >= before + 2; }));
        EXPECT_EQ(cell(1, 1), c.shown) << c.value.constData();
        EXPECT_EQ(window->Label3->caption(), c.shown);
    }
}

TEST_F(Prema3040Test, FiveSecondsOfSilenceAskAgainAndAnAnswerBeforeAnyChannelIsOnlyLogged)
{
    MainForm->Datalogger1Click();
    sim.change([](Prema3040Instrument& m) { m.values["MAR"] = "99.5"; });
    // The identification goes unanswered (at Start, and again when Apply restarts the cycle).
    sim.dropNextReplies(2);
    window->Button1Click();
    // Start's request must have reached the instrument before Apply sends its own, so that the two
    // dropped replies are these two.
    ASSERT_TRUE(sim.waitForRequests(1));
    window->Button7Click();
    ASSERT_TRUE(runUntil([&] { return log().filter(QStringLiteral("Restarted: ")).size() == 1; }));
    // The answer to that "RD?" came before any channel was set up: logged, not filed.
    // (No channel is chosen yet: the instrument reads its default.)
    ASSERT_TRUE(runUntil([&] { return log().contains(QStringLiteral("Received: 23.456M")); }));
    EXPECT_EQ(readingCommands(0), Commands{});
    // The restart filed -1000 as missing, and the answer 23.456 must not replace it, because no
    // channel owned that answer.
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(window->Label3->caption(), QStringLiteral("Data"));
    ASSERT_TRUE(runUntil([&] { return readings() >= 2; }));
    EXPECT_EQ(readingCommands(1), (Commands{"MAR", "X3", "O4", "U0", "TC"}));
    ASSERT_TRUE(runUntil([&] { return cell(1, 1) == QStringLiteral("99.5"); }));

    // Silent: 5 s after the last "RD?" the rows read missing and "RD?" goes again.
    sim.setSilent(true);   // after answering what it heard already
    const int heard = readings();
    // Lets one more request be heard in silence, then clears the records, so that what is recorded
    // afterwards comes from the restart.
    ASSERT_TRUE(runUntil([&] { return readings() > heard; }));
    ASSERT_TRUE(answered(sim, *window));
    sim.clearRecords();
    // The first restart is still in the log, so the new one makes the count 2.
    ASSERT_TRUE(runUntil([&] { return log().filter(QStringLiteral("Restarted: ")).size() == 2; }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // Once the answer given up on can no longer come.
    ASSERT_TRUE(runUntil([&] { return sim.requestCount() >= 1; }));
    EXPECT_EQ(sim.requests(), Commands{"RD?"});
}

TEST_F(Prema3040Test, AcknowledgementsAndSlowRepliesLeaveEachReadingUnderItsOwnChannel)
{
    // The channels get different values, so a reading filed under the wrong one shows up as a
    // mismatch.
    sim.change([](Prema3040Instrument& m) {
        m.values["MAR"] = "11.0010";
        m.values["MBR"] = "22.0020";
    });
    sim.setAcknowledgement("OK\r\n");
    window->Button7Click();
    clickGridCell(*window, 6, 2);   // MBR logged too
    window->Button1Click();
    // With two rows logged, four readings are two full rounds.
    ASSERT_TRUE(runUntil([&] { return readings() >= 4; }));
    ASSERT_TRUE(runUntil([&] { return !cell(1, 2).isEmpty(); }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("11.0010"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("22.0020"));

    // Acknowledgements and readings 0.7 s late, after the window's own waits.
    slowInstrument = true;
    sim.setReplyDelay(700);
    // Replaces the hook from SetUp, which waits for the answer. This one waits briefly for some
    // bytes and lets the timer fire even if none came, so the window meets late replies.
    stepper->beforeFiring = [this] { waitUntil([this] { return window->port().bytesWaiting() > 0; }, 50); };
    for (int row : {1, 2})
        window->StringGrid1->setCell(1, row, QString());
    const int before = readings();
    ASSERT_TRUE(runUntil([&] { return readings() >= before + 4 && !cell(1, 1).isEmpty() && !cell(1, 2).isEmpty(); }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("11.0010"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("22.0020"));
    // A delay of 0.7 s is well below the 5 s of silence that cause a restart.
    EXPECT_TRUE(log().filter(QStringLiteral("Restarted: ")).isEmpty());
    // No acknowledgement was ever read as a reading.
    EXPECT_FALSE(log().contains(QStringLiteral("Received: OK")));
}

// A silence swallows a channel's set-up acknowledgements and its reading. Once the instrument
// answers again, the reading asked again by the watchdog is filed: however many
// acknowledgements are still owed, a reading is none of them.
TEST_F(Prema3040Test, AReadingAfterLostAcknowledgementsIsFiledAtTheFirstRestart)
{
    sim.setAcknowledgement("ACK\r\n");
    window->Button7Click();
    window->Button1Click();
    ASSERT_TRUE(runUntil([&] { return cell(1, 1) == QStringLiteral("23.456"); }));
    sim.setSilent(true);   // after answering what it heard already
    const int heard = readings();
    // The request counted here was heard in silence, so its reading is lost and the watchdog has
    // to ask again.
    ASSERT_TRUE(runUntil([&] { return readings() > heard; }));
    sim.setSilent(false);
    // A new value, so that 55.5 in the cell can't be left over from before the silence.
    sim.change([](Prema3040Instrument& m) { m.values["MAR"] = "55.5"; });
    const auto restarts = [&] { return log().filter(QStringLiteral("Restarted: ")).size(); };
    // Stops at a second restart too, so that a reading that is not filed fails in the checks below
    // instead of running on.
    ASSERT_TRUE(runUntil([&] { return cell(1, 1) == QStringLiteral("55.5") || restarts() > 1; }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("55.5"));
    EXPECT_EQ(restarts(), 1);
}

}
