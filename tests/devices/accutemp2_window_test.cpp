// The Techne Accu-Temp II window: the Cropico 3001's inputs and channel cycle, its own
// junction-standard rule for the A card, its own registry entry and interface-file record.

#include "app/main_form.h"
#include "devices/readouts/accutemp2_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_file_record.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "sim/fform_simulators.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_log.h"
#include "support/wait_until.h"
#include "timer_stepper.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives a TAccuTemp2Window on COM5 against a simulated instrument and checks the bytes it sends,
// the grid it fills and the settings it saves. The fixture joins window and simulator, then hands
// Timer1 and Timer2 to a TimerStepper, so tests advance the polling through runUntil() until a
// command or a cell value appears. Commands are read back from the simulator's record, which a
// test clears when it needs to count afresh. Separately, duringWait() logs how many bytes had been
// written at a pumped wait.
class AccuTemp2Test : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        window = placeWindow<TAccuTemp2Window>(QStringLiteral("Techne Accu-Temp ll"), QStringLiteral("COM5"), &sim);
        ASSERT_NE(window, nullptr);
        answerDuringWaits(sim, window);
        stepper = std::make_unique<TimerStepper>(
            window, std::vector<std::pair<Timer*, std::function<void()>>>{
                        {window->Timer1, [this] { window->pollTick(); }},
                        {window->Timer2, [this] { window->Timer2Timer(); }}},
            500);
        stepper->beforeFiring = [this] { answered(sim, *window); };
    }
    void duringWait() override
    {
        // Recorded before the base class handles the wait, so the entry holds the bytes written up
        // to that moment; the start test compares these totals with command lengths.
        waitLog.record(window->port().bytesWritten());
        StartedProgramTest::duringWait();
    }
    bool runUntil(const std::function<bool()>& done) { return stepper->runUntil(done); }
    int measured(const char* channel) const
    {
        // Matches the whole command with both line feeds, so one that has only partly arrived is
        // not counted. The count runs from the last clearRecords().
        return int(sim.receivedText().count(QByteArray("MEASURE:CHANNEL? ") + channel + "\n\n"));
    }
    ComboBox* list(const char* name) { return window->component<ComboBox>(QString::fromLatin1(name)); }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }

    AccuTemp2Simulator sim;
    TAccuTemp2Window* window = nullptr;
    // Declared after sim, so it is destroyed before it: the stepper's callbacks reach both sim and
    // window through the fixture.
    std::unique_ptr<TimerStepper> stepper;
    WaitLog waitLog;
};

TEST_F(AccuTemp2Test, ConfigurationStringsFollowTheExpansionsPage)
{
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("Techne Tecal Accu-Temp ll"));
    EXPECT_EQ(window->Button6->caption(), QStringLiteral("Setup"));
    window->Button6Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Expansions"));
    EXPECT_EQ(window->IAmTheServer, nullptr);

    struct Case {
        const char* what;
        std::function<void()> set;
        QStringList lines;
    };
    // The cases build on one another, because nothing resets the controls between them. The type K
    // chosen for A0 in the third case is still expected in the last two, so reordering or removing
    // a case changes the lines expected after it.
    const Case cases[] = {
        {"defaults", [] {}, {"A0 :  CONF:TEMP:RTD Pt100,1,4,+I,0", "B0 :  CONF:TEMP:RTD Pt100,1,4,+I,0"}},
        {"thermocouples",
         [&] {
             window->RadioButton6->setChecked(true);
             window->RadioButton8->setChecked(true);
         },
         {"A0 :  CONF:TEMP:TC J,INT,0", "B0 :  CONF:TEMP:TC J,INT,0"}},
        {"A0 type K, external junction, US/JIS",
         [&] {
             list("ComboBox33")->setText(QStringLiteral("K"));
             list("ComboBox31")->setItemIndex(2);
             list("ComboBox32")->setItemIndex(2);
         },
         {"A0 :  CONF:TEMP:TC K,EXT,2", "B0 :  CONF:TEMP:TC J,INT,0"}},
        // The A card's junction standard goes only with an external junction; the B
        // card's always.
        {"cards on an internal junction with EN60751",
         [&] {
             window->CheckBox2->setChecked(true);
             window->CheckBox3->setChecked(true);
             window->RadioButton2->setChecked(true);
             window->RadioButton4->setChecked(true);
             // Index 3 is chosen for both cards, yet only B1 to B4 show it while the junctions are
             // internal: A1 to A4 read "INT,0". The next case changes nothing but ComboBox16, and
             // the kept 3 then appears as "EXT,3" on the A card.
             list("ComboBox17")->setItemIndex(3);
             list("ComboBox15")->setItemIndex(3);
         },
         {"A0 :  CONF:TEMP:TC K,EXT,2", "A1 :  CONF:TEMP:TC J,INT,0", "A2 :  CONF:TEMP:TC J,INT,0",
          "A3 :  CONF:TEMP:TC J,INT,0", "A4 :  CONF:TEMP:TC J,INT,0", "B0 :  CONF:TEMP:TC J,INT,0",
          "B1 :  CONF:TEMP:TC J,INT,3", "B2 :  CONF:TEMP:TC J,INT,3", "B3 :  CONF:TEMP:TC J,INT,3",
          "B4 :  CONF:TEMP:TC J,INT,3"}},
        {"A card on an external junction",
         [&] { list("ComboBox16")->setItemIndex(2); },
         {"A0 :  CONF:TEMP:TC K,EXT,2", "A1 :  CONF:TEMP:TC J,EXT,3", "A2 :  CONF:TEMP:TC J,EXT,3",
          "A3 :  CONF:TEMP:TC J,EXT,3", "A4 :  CONF:TEMP:TC J,EXT,3", "B0 :  CONF:TEMP:TC J,INT,0",
          "B1 :  CONF:TEMP:TC J,INT,3", "B2 :  CONF:TEMP:TC J,INT,3", "B3 :  CONF:TEMP:TC J,INT,3",
          "B4 :  CONF:TEMP:TC J,INT,3"}},
    };
    for (const Case& c : cases) {
        // The list is rebuilt explicitly after the controls change, and the memo is compared as a
        // whole, so a missing, extra or misplaced line fails too.
        c.set();
        window->BuildChannelList();
        EXPECT_EQ(window->Memo2->lines().toStringList(), c.lines) << c.what;
    }
    // Both cards: rows A0 to A4, B0 to B4, A0 and B0 logged; a click in column 6 toggles.
    EXPECT_EQ(window->ChannelNames, (QStringList{"A0", "A1", "A2", "A3", "A4", "B0", "B1", "B2", "B3", "B4"}));
    // Grid row is list index plus one, as row 0 is not a channel: A0 at index 0 is row 1, and B0
    // at index 5 is row 6.
    for (int row = 1; row <= 10; ++row)
        EXPECT_EQ(cell(5, row), row == 1 || row == 6 ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) << row;
    clickGridCell(*window, 6, 3);
    EXPECT_EQ(cell(5, 3), QStringLiteral("TRUE"));
    // The second click leaves an empty cell, not the "FALSE" the list was built with, so an
    // unlogged channel can hold either text.
    clickGridCell(*window, 6, 3);
    EXPECT_EQ(cell(5, 3), QString());   // unlogged: blanked
}

TEST_F(AccuTemp2Test, StartIdentifiesThenSelectsConfiguresAndMeasuresWithPumpedWaits)
{
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("Port Closed"));
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM5 Port OPEN"));
    ASSERT_TRUE(runUntil([&] { return measured("A0") == 1; }));
    ASSERT_TRUE(answered(sim, *window));
    const QByteArray prt = "CONF:TEMP:RTD Pt100,1,4,+I,0\n\n";
    const QByteArray remote = "System:Remote\r\n\n";
    const QByteArray identify = "*IDN?\n\n";
    const QByteArray selectB0 = "CONF:CHAN B0\n\n";
    // B0 is measured first although A0 heads the list: the cycle steps on before it selects a
    // channel. The unit command is expected in A0's turn but not in B0's first one.
    const QByteArray expected = remote + identify + selectB0 + prt + "MEASURE:CHANNEL? B0\n\nFETCH:FRES?\n\n"
                                "CONF:CHAN A0\n\n" + prt + "SENSE:TEMP:UNIT C\n\nMEASURE:CHANNEL? A0\n\n";
    // Only the opening bytes are compared, so traffic after A0's first measurement cannot disturb
    // the check.
    EXPECT_EQ(QString::fromLatin1(sim.receivedText().left(expected.size())), QString::fromLatin1(expected));
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("TECHNE,ACCU-TEMPII,5512,3.02"));

    // Half a second after remote mode; half a second after the selection and a second
    // after the configuration (waits in which other windows go on: the channel cycle's).
    const auto& waits = waitLog.waits();
    ASSERT_GE(waits.size(), 3u);
    // The commands are 16, 7, 14 and 30 bytes long, so the three waits must see 16, 37 and 67
    // bytes written. No wait falls between the identification and the selection of B0, since both
    // are new in the second total.
    EXPECT_EQ(waits[0].written, remote.size());
    EXPECT_EQ(waits[1].written, remote.size() + identify.size() + selectB0.size());
    EXPECT_EQ(waits[2].written, remote.size() + identify.size() + selectB0.size() + prt.size());
    // The gap between these two stamps is the wait after the selection; the length of the wait
    // after the configuration is not checked here.
    EXPECT_EQ(waits[2].atMs - waits[1].atMs, 500);

    // With the short list B0 is row 2, not 6. Its turn comes before A0's, so its row is already
    // filled once A0's reading appears.
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("23.456"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("Probe"));
}

TEST_F(AccuTemp2Test, FahrenheitFromTheUnitsDialogAppliesFromTheChannelsNextTurn)
{
    MainForm->Datalogger1Click();
    window->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !cell(1, 1).isEmpty(); }));
    EXPECT_EQ(chooseUnitsInDialog(window, 1, 1), 0);
    // A0 has already been measured once by now. Without clearing, the next condition would hold at
    // once and the test would not wait for the turn that carries the new unit.
    sim.clearRecords();
    ASSERT_TRUE(runUntil([&] { return measured("A0") == 1; }));
    EXPECT_TRUE(sim.receivedText().contains("SENSE:TEMP:UNIT F\n\nMEASURE:CHANNEL? A0\n\n"));
    // The command going out is not enough: the cell is polled separately because the unit reaches
    // the grid later than the request.
    ASSERT_TRUE(runUntil([&] { return cell(2, 1) == QStringLiteral("F"); }));
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 1), QStringLiteral("1 Accu-Temp ll  A0 COM5"));
}

TEST_F(AccuTemp2Test, AStartThatShrinksTheListBeginsAgainAtA0)
{
    // Both cards give ten channels, which puts B4 at index 9, in row 10. The second start leaves
    // two, so a position kept from the long list would point past the end.
    window->CheckBox2->setChecked(true);
    window->CheckBox3->setChecked(true);
    window->Button1Click();
    // Measure up to B4, the last channel of the long list.
    clickGridCell(*window, 6, 10);
    ASSERT_TRUE(runUntil([&] { return measured("B4") == 1; }));
    window->CheckBox2->setChecked(false);
    window->CheckBox3->setChecked(false);
    // The exchange in progress is settled before the record is cleared, so that leftovers of the
    // B4 turn do not count against the second start.
    ASSERT_TRUE(answered(sim, *window));
    sim.clearRecords();
    window->Button1Click();
    ASSERT_TRUE(runUntil([&] { return measured("A0") == 1; }));
    ASSERT_TRUE(answered(sim, *window));
    // From A0 the next channel on: B0, then A0 again; nothing beyond the list.
    EXPECT_TRUE(sim.receivedText().startsWith("System:Remote\r\n\n*IDN?\n\nCONF:CHAN B0\n\n"));
    EXPECT_FALSE(sim.receivedText().contains("B4"));
}

TEST_F(AccuTemp2Test, TheInterfaceFileRestoresTheExpansionsPageWithoutStarting)
{
    window->RadioButton6->setChecked(true);
    window->CheckBox2->setChecked(true);
    window->RadioButton2->setChecked(true);
    window->CheckBox3->setChecked(true);
    // Three different indexes, so values restored to the wrong list would show up.
    list("ComboBox45")->setItemIndex(4);
    list("ComboBox13")->setItemIndex(7);
    list("ComboBox22")->setItemIndex(9);
    const QString path = besideExecutable(QStringLiteral("accutemp.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    // The answer is queued before the click, because the question is asked while Button5Click()
    // runs.
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button5Click();
    // Carries out pending deferred deletions now instead of leaving them to an event loop. The old
    // window must be gone before the caption lookup below, and from here on the test uses loaded,
    // not window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* loaded = dynamic_cast<TAccuTemp2Window*>(MainForm->findChildByCaption(QStringLiteral("Techne Accu-Temp ll on COM5")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->RadioButton6->checked());
    EXPECT_TRUE(loaded->RadioButton2->checked());
    // Never set by this test: a button left at its default must come back checked beside the
    // changed ones.
    EXPECT_TRUE(loaded->RadioButton7->checked());
    EXPECT_TRUE(loaded->CheckBox2->checked());
    EXPECT_TRUE(loaded->CheckBox3->checked());
    EXPECT_EQ(loaded->component<ComboBox>(QStringLiteral("ComboBox45"))->itemIndex(), 4);
    EXPECT_EQ(loaded->component<ComboBox>(QStringLiteral("ComboBox13"))->itemIndex(), 7);
    EXPECT_EQ(loaded->component<ComboBox>(QStringLiteral("ComboBox22"))->itemIndex(), 9);
    // Loading restores the controls only; a closed port and an empty channel list show that no
    // measurement was begun.
    EXPECT_FALSE(loaded->port().isOpen());
    EXPECT_TRUE(loaded->Channels.empty());
}

}
