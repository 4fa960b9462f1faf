// The Vexa-1 and the Martel 3001 reading through switchboxes added with their own Add,
// on simulated boxes whose selected relay the instruments' simulators read.
#include "app/main_form.h"
#include "devices/common/engine/session_policies.h"
#include "devices/common/engine/exchange_policy.h"
#include "devices/switchbox/martel3001_window.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa1_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "services/text_tables.h"
#include "sim/martel3001_simulator.h"
#include "sim/vexa1_simulator.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/switchbox_bench.h"
#include "timer_stepper.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using Side = SwitchboxAttachment::Side;

QStringList numbered(const char* stem, int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << QString::fromLatin1(stem) + QString::number(i);
    return names;
}

// Switchbox simulators on COM9 and nothing else.
class BoxOnCom9Test : public SwitchboxBenchTest {
protected:
    // The box simulator has taken the relay the box window selected last, so the
    // instrument's reading comes from that relay however late its thread runs.
    void boxSettled()
    {
        SwitchboxWindow* box = boxOn(QStringLiteral("COM9"), true);
        if (!box)
            box = boxOn(QStringLiteral("COM9"), false);
        if (box)
            waitUntil([&] { return boxSim("COM9").requests().value(boxSim("COM9").requestCount() - 1)
                                   == box->Label12->caption().toLatin1(); });
    }
};

class Vexa1SwitchboxTest : public BoxOnCom9Test {
protected:
    void SetUp() override
    {
        BoxOnCom9Test::SetUp();
        setUpBench({"COM9"}, {{"COM7", &sim}});
        vexa = placeWindow<TVexa1Window>(QStringLiteral("Dravenor Vexa-1"), QStringLiteral("COM7"), &sim);
        ASSERT_NE(vexa, nullptr);
        // The program's waits give the instrument the time to take and answer what it was sent.
        answerDuringWaits(sim, vexa);
        stepper = std::make_unique<TimerStepper>(
            vexa, std::vector<std::pair<Timer*, std::function<void()>>>{{vexa->Timer1, [this] { vexa->pollTick(); }},
                                                                        {vexa->Timer2, [this] { vexa->Timer2Timer(); }},
                                                                        {vexa->Timer3, [this] { boxSettled(); vexa->Timer3Timer(); }}});
        stepper->beforeFiring = [this] { answered(sim, *vexa); };
    }
    bool runUntil(const std::function<bool()>& done, int maxMs = 60000) { return stepper->runUntil(done, maxMs); }
    void clickLogFlag(int row) { ::clickLogFlag(*vexa, row); }

    Vexa1Simulator sim;
    TVexa1Window* vexa = nullptr;
    std::unique_ptr<TimerStepper> stepper;
};

TEST_F(Vexa1SwitchboxTest, APrtBoxWithAPt100SlaveReadsB9OnRelayNineAsAFourWirePrt)
{
    SwitchboxWindow* box = addBox(vexa->attachment(), Side::B, "COM9");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(vexa->SBoxB->text(), box->caption());
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(vexa->RadioButton11->checked());
    vexa->RadioButton12->setChecked(true);   // slave "Pt100"
    sim.attachSwitchbox('B', &boxSim("COM9"));
    vexa->Button1Click();
    ASSERT_EQ(vexa->ChannelNames, QStringList{"A0"} + numbered("B", 1, 16));
    EXPECT_TRUE(vexa->BSlaveFitted);
    clickLogFlag(2);    // B1 off
    clickLogFlag(10);   // B9 on
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 10).isEmpty(); }));
    EXPECT_EQ(boxSim("COM9").requests().last(), QByteArray("C09T"));
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(QStringLiteral("Box B9")));
    for (int channel : {1, 8, 9, 16})
        EXPECT_EQ(vexa->SetupStrings[std::size_t(channel)], QStringLiteral("SE PRT\rW4")) << channel;
    EXPECT_EQ(vexa->ResistanceProbe, std::vector<int>(17, 1));
    // B9 is a PRT read in ohms.
    EXPECT_EQ(vexa->StringGrid1->cells(1, 10), QStringLiteral("+111.165"));
    EXPECT_EQ(sim.sensor('B'), QByteArray("SE PRT"));
    EXPECT_EQ(sim.wiring('B'), QByteArray("W4"));
    EXPECT_EQ(sim.units('B'), QByteArray("UN OH"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 10), QStringLiteral("Probe"));
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 2), QStringLiteral("2 Vexa-1  B9 COM7"));
}

// From the first pass after Start a box's PRT is set up as one before it is measured: its
// first reading, in the grid and in the datalogger, is in ohms, never in millivolts.
TEST_F(Vexa1SwitchboxTest, TheFirstPassAfterStartReadsABoxPrtInOhms)
{
    sim.attachSwitchbox('B', &boxSim("COM9"));
    ASSERT_NE(addBox(vexa->attachment(), Side::B, "COM9"), nullptr);
    vexa->Button1Click();
    ASSERT_EQ(vexa->ChannelNames, QStringList{"A0"} + numbered("B", 1, 8));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    // Every value the datalogger collects for B1, -1000 (not read yet) left out.
    QStringList collected;
    ASSERT_TRUE(runUntil([&] {
        const QString cell = logger->DataGrid->cells(1, 2);
        if (!cell.isEmpty() && cell.toDouble() != -1000 && (collected.isEmpty() || collected.last() != cell))
            collected << cell;
        return !vexa->StringGrid1->cells(1, 2).isEmpty();
    }));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("+108.085"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Vexa-1  B1 COM7"));
    EXPECT_NEAR(logger->DataGrid->cells(1, 2).toDouble(), 108.085, 1e-6);
    for (const QString& cell : collected)
        EXPECT_NEAR(cell.toDouble(), 108.085, 1e-6) << cell.toStdString();
    // Between A0's measurement and its own, B1 is told its input, sensor, wiring and units.
    const QList<QByteArray> heard = sim.requests();
    const qsizetype first = heard.indexOf("MEASURE");
    ASSERT_GE(first, 0);
    EXPECT_EQ(heard.mid(first + 1, 5), (QList<QByteArray>{"IN B", "SE PRT", "W4", "UN OH", "MEASURE"}));
}

TEST_F(Vexa1SwitchboxTest, AThermocoupleBoxSetsUpEachChannelWithTheTypeChosenOnTheBox)
{
    SwitchboxWindow* box = addBox(vexa->attachment(), Side::B, "COM9", false);
    ASSERT_NE(box, nullptr);
    box->selector(3, SwitchboxWindow::Sensor::Thermocouple)->setText(QStringLiteral("K"));
    vexa->Button1Click();
    ASSERT_EQ(vexa->ChannelNames, QStringList{"A0"} + numbered("B", 1, 8));
    vexa->Timer2Timer();
    EXPECT_EQ(vexa->SetupStrings[3], QStringLiteral("SE K"));
    EXPECT_EQ(vexa->ResistanceProbe[3], 0);
    EXPECT_TRUE(vexa->Panel12->isVisibleTo(vexa->Panel12->parentWidget()));
}

TEST_F(Vexa1SwitchboxTest, AChannelWhoseBoxIsNotOpenReadsMinus1000AndIsNotMeasured)
{
    const QString absent = QStringLiteral("Dravenor PRT Switch on COM12");
    vexa->attachment().setBoxName(Side::B, absent);
    vexa->Button1Click();
    ASSERT_EQ(vexa->ChannelNames, QStringList{"A0"} + numbered("B", 1, 8));
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); }));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains("B1 not measured: switchbox " + absent + " is not open"));
    // Only A0 was measured; B1 was set up and passed over.
    EXPECT_EQ(sim.requests().count("MEASURE"), 1);
    EXPECT_EQ(vexa->CurrentChannel, 0);
    EXPECT_TRUE(vexa->Timer2->enabled());
}

TEST_F(Vexa1SwitchboxTest, ASilenceRestartOnABoxChannelSwitchesTheBoxAndSetsTheChannelUpFirst)
{
    sim.attachSwitchbox('B', &boxSim("COM9"));
    ASSERT_NE(addBox(vexa->attachment(), Side::B, "COM9"), nullptr);
    vexa->Button1Click();
    ASSERT_EQ(vexa->ChannelNames, QStringList{"A0"} + numbered("B", 1, 8));
    clickLogFlag(6);   // B5
    // Silent while B5 is measured on relay 5, and through the measurement asked again on
    // the same relay: the restart then goes to index 1, B1.
    ASSERT_TRUE(runUntil([&] { return vexa->CurrentChannel == 5 && vexa->Timer3->enabled(); }));
    sim.setSilent(true);
    ASSERT_TRUE(runUntil([&] { return vexa->Timer1->enabled(); }));
    ASSERT_TRUE(answered(sim, *vexa));
    ASSERT_TRUE(sim.receivedText().endsWith("MEASURE\r"));
    const auto restarts = [&] { return vexa->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(); };
    ASSERT_TRUE(runUntil([&] { return restarts() == 1; }, 16000));
    EXPECT_EQ(vexa->CurrentChannel, 5);
    ASSERT_TRUE(runUntil([&] { return restarts() == 2; }, 16000));
    sim.setSilent(false);
    sim.clearRecords();
    vexa->StringGrid1->setCell(1, 2, QString());
    EXPECT_EQ(vexa->CurrentChannel, 1);
    ASSERT_TRUE(runUntil([&] {
        const QString value = vexa->StringGrid1->cells(1, 2);
        return !value.isEmpty() && value != QStringLiteral("-1000");
    }, 60000));
    // B1 set up as a box PRT channel, read on its own relay in the units its row shows.
    EXPECT_EQ(sim.requests().mid(0, 5), (QList<QByteArray>{"IN B", "SE PRT", "W4", "UN OH", "MEASURE"}));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("+108.085"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
}

TEST_F(Vexa1SwitchboxTest, InterfaceBetweenTheBoxStepAndTheMeasurementStartsTheCycleAgain)
{
    sim.attachSwitchbox('B', &boxSim("COM9"));
    ASSERT_NE(addBox(vexa->attachment(), Side::B, "COM9"), nullptr);
    vexa->Button1Click();
    clickLogFlag(6);   // B5
    ASSERT_TRUE(runUntil([&] { return vexa->CurrentChannel == 5 && vexa->Timer3->enabled(); }));
    ASSERT_TRUE(boxSim("COM9").waitForRelay(5));
    // The list rebuilt puts the box back on channel 1: B5's step is over.
    vexa->Button2Click();
    EXPECT_FALSE(vexa->Timer3->enabled());
    EXPECT_EQ(vexa->CurrentChannel, 0);
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 6).isEmpty(); }));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 6), QStringLiteral("+109.625"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("+23.456"));
}

class Martel3001SwitchboxTest : public BoxOnCom9Test {
protected:
    void SetUp() override
    {
        BoxOnCom9Test::SetUp();
        setUpBench({"COM9"}, {{"COM8", &sim}});
        martel = placeWindow<TMartel3001Window>(QStringLiteral("Martel 3001"), QStringLiteral("COM8"), &sim);
        ASSERT_NE(martel, nullptr);
        // The program's waits give the instrument the time to take and answer what it was sent.
        answerDuringWaits(sim, martel);
        stepper = std::make_unique<TimerStepper>(
            martel, std::vector<std::pair<Timer*, std::function<void()>>>{
                        {martel->Timer1, [this] { martel->pollTick(); }},
                        {martel->Timer3, [this] { boxSettled(); waitUntilHeard(sim); martel->Timer3Timer(); }},
                        {martel->Timer4, [this] { boxSettled(); waitUntilHeard(sim); martel->Timer4Timer(); }}});
        stepper->beforeFiring = [this] { answered(sim, *martel); };
    }
    bool runUntil(const std::function<bool()>& done, int maxMs = 120000) { return stepper->runUntil(done, maxMs); }
    void clickRow(int row) { ::clickLogFlag(*martel, row); }

    Martel3001Simulator sim;
    TMartel3001Window* martel = nullptr;
    std::unique_ptr<TimerStepper> stepper;
};

TEST_F(Martel3001SwitchboxTest, APrtBoxRowIsReadOnItsRelayAndRemovingTheBoxNamesNone)
{
    SwitchboxWindow* box = addBox(martel->attachment(), Side::A, "COM9");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(martel->SBoxA->text(), box->caption());
    EXPECT_TRUE(martel->CheckBox2->checked());
    EXPECT_TRUE(martel->RadioButton9->isEnabled());
    EXPECT_FALSE(martel->RadioButton4->isEnabled());
    sim.attachSwitchbox('R', &boxSim("COM9"));
    martel->Button1Click();
    ASSERT_EQ(martel->ChannelNames, numbered("PRT ", 1, 8) << "TC" << "PRT Chan");
    EXPECT_FALSE(box->PageControl1->isVisibleTo(box));
    // Rows 0 and 1 are selected from creation; a click forces the first, the last and the thermocouple row.
    for (int row = 3; row <= 8; ++row)
        clickRow(row);
    martel->Button2Click();
    ASSERT_TRUE(runUntil([&] { return martel->StringGrid1->cells(1, 9) == QStringLiteral("1.234"); }));
    // PRT 1 to PRT 8 on relays 1 to 8, then "TC" with the box left on 8.
    QList<QByteArray> relays = boxSim("COM9").requests();
    relays.removeAll("C01R");
    EXPECT_EQ(relays.mid(0, 7), (QList<QByteArray>{"C02R", "C03R", "C04R", "C05R", "C06R", "C07R", "C08R"}));
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(martel->StringGrid1->cells(1, row), QString::number(20 + row) + QStringLiteral(".000")) << row;
    EXPECT_EQ(martel->StringGrid1->cells(1, 10), QStringLiteral("5.0001"));   // the isolated input
    // After "TC" the next reading is PRT 1 again.
    const QStringList switched = martel->Memo1->lines().toStringList().filter(QStringLiteral("Box A "));
    ASSERT_FALSE(switched.isEmpty());
    EXPECT_EQ(switched.last(), QStringLiteral("Box A 1"));

    scriptedDialogs().clear();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    box->Button2Click();
    EXPECT_EQ(martel->SBoxA->text(), QStringLiteral("None"));
    EXPECT_FALSE(martel->CheckBox2->checked());
    EXPECT_TRUE(martel->RadioButton10->checked());
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")), QStringList{MessageTexts[29].current});
    // Restarted without the box, once the answer given up on can no longer come.
    const QStringList unboxed{"PRT", "TC", "ISO IN"};
    const int late = martel->session().settings().exchange.matching.lateAnswerMs;
    EXPECT_TRUE(runUntil([&] { return martel->ChannelNames == unboxed; }, late + 1000));
    EXPECT_EQ(martel->ChannelNames, unboxed);
}

TEST_F(Martel3001SwitchboxTest, AThermocoupleBoxWithItsSlaveAndReadIsolatedInput)
{
    SwitchboxWindow* box = addBox(martel->attachment(), Side::A, "COM9", false);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(martel->RadioButton9->isEnabled());
    martel->RadioButton4->setChecked(true);   // slave "Thermocouple"
    martel->CheckBox8->setChecked(true);
    sim.attachSwitchbox('T', &boxSim("COM9"));
    martel->Button1Click();
    ASSERT_EQ(martel->ChannelNames, QStringList{"PRT"} + numbered("ISO TSB ", 1, 16) << "TC Chan");
    // Before any click rows 0 and 1: "PRT" on relay 1, then TC 1, then "PRT" again.
    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 2).isEmpty(); }));
    EXPECT_EQ(martel->StringGrid1->cells(1, 1), QStringLiteral("108.3"));
    EXPECT_EQ(martel->StringGrid1->cells(1, 2), QStringLiteral("5.0001"));   // the isolated input's value
    EXPECT_EQ(martel->StringGrid1->cells(1, 18), QStringLiteral("21.000"));  // the box's latest reading
    ASSERT_TRUE(runUntil([&] { return martel->measuredRow() == 0 && martel->Timer3->enabled(); }));
    EXPECT_TRUE(boxSim("COM9").waitForRelay(1));
}

TEST_F(Martel3001SwitchboxTest, AnInterfaceFileKeepsTheBoxAndItsSlaveAndReappliesThem)
{
    SwitchboxWindow* box = addBox(martel->attachment(), Side::A, "COM9");
    ASSERT_NE(box, nullptr);
    martel->RadioButton9->setChecked(true);   // a PRT slave
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("martel-box.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* loaded = dynamic_cast<TMartel3001Window*>(MainForm->findChildByCaption(QStringLiteral("Martel 3001 on COM8")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->SBoxA->text(), QStringLiteral("Dravenor PRT Switch on COM9"));
    EXPECT_EQ(loaded->ComboBox29->text(), QStringLiteral("COM9"));
    EXPECT_TRUE(loaded->RadioButton13->checked());
    EXPECT_TRUE(loaded->RadioButton9->checked());
    EXPECT_TRUE(loaded->CheckBox2->checked());
    // Re-applied once every window exists: the rows of a PRT box with its slave.
    EXPECT_EQ(loaded->ChannelNames, numbered("PRT ", 1, 16) << "TC" << "PRT Chan");
}

TEST_F(Martel3001SwitchboxTest, ARowWhoseBoxIsNotOpenReadsMinus1000FromTheFirstReadingOn)
{
    const QString absent = QStringLiteral("Dravenor PRT Switch on COM12");
    martel->attachment().setBoxName(Side::A, absent);
    martel->Button19Click();
    martel->Button1Click();
    ASSERT_EQ(martel->ChannelNames, numbered("PRT ", 1, 8) << "TC" << "PRT Chan");
    EXPECT_TRUE(martel->Memo1->lines().toStringList().contains("PRT 1 not measured: switchbox " + absent + " is not open"));
    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 1).isEmpty(); }));
    EXPECT_EQ(martel->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(martel->StringGrid1->cells(1, 10), QStringLiteral("5.0001"));   // not read through the box
}

}

namespace {

TEST_F(Martel3001SwitchboxTest, InterfaceWhileABoxRowIsReadStartsTheCycleAgainOnTheFirstRow)
{
    ASSERT_NE(addBox(martel->attachment(), Side::A, "COM9"), nullptr);
    sim.attachSwitchbox('R', &boxSim("COM9"));
    martel->Button1Click();
    // PRT 2's chain runs with the box on relay 2.
    ASSERT_TRUE(runUntil([&] { return martel->measuredRow() == 1 && martel->Timer3->enabled(); }));
    ASSERT_TRUE(boxSim("COM9").waitForRelay(2));
    clickRow(4);   // a change the Interface button applies: the list is built again
    martel->Button2Click();
    EXPECT_EQ(martel->measuredRow(), 0);
    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 2).isEmpty(); }));
    EXPECT_EQ(martel->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(martel->StringGrid1->cells(1, 2), QStringLiteral("22.000"));
}

}

// A box switched by hand, in its own window, between the master's switch and its
// measurement: the instrument measured another sensor, which is no reading of the row.
namespace {

void switchByHand(SwitchboxWindow& box, int relay)
{
    box.ScrollBar1->setPosition(relay);
    box.Button4Click();
}

TEST_F(Vexa1SwitchboxTest, AReadingThroughABoxSwitchedByHandMeanwhileIsNoReadingOfTheChannel)
{
    sim.attachSwitchbox('B', &boxSim("COM9"));
    SwitchboxWindow* box = addBox(vexa->attachment(), Side::B, "COM9");
    ASSERT_NE(box, nullptr);
    vexa->Button1Click();
    // B1 switched to relay 1 and about to be measured.
    ASSERT_TRUE(runUntil([&] { return vexa->CurrentChannel == 1 && vexa->Timer3->enabled(); }));
    ASSERT_TRUE(boxSim("COM9").waitForRelay(1));
    switchByHand(*box, 2);
    ASSERT_TRUE(boxSim("COM9").waitForRelay(2));
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); }));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    // The next pass switches the box back: B1 reads its own relay again.
    EXPECT_TRUE(runUntil([&] { return vexa->StringGrid1->cells(1, 2) == QStringLiteral("+108.085"); }));
}

TEST_F(Martel3001SwitchboxTest, AReadingThroughABoxSwitchedByHandMeanwhileIsNoReadingOfTheRow)
{
    SwitchboxWindow* box = addBox(martel->attachment(), Side::A, "COM9");
    ASSERT_NE(box, nullptr);
    sim.attachSwitchbox('R', &boxSim("COM9"));
    martel->Button1Click();
    // PRT 2's chain runs with the box on relay 2.
    ASSERT_TRUE(runUntil([&] { return martel->measuredRow() == 1 && martel->Timer3->enabled(); }));
    ASSERT_TRUE(boxSim("COM9").waitForRelay(2));
    switchByHand(*box, 3);
    ASSERT_TRUE(boxSim("COM9").waitForRelay(3));
    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 2).isEmpty(); }));
    EXPECT_EQ(martel->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    // The box is switched back for the row's next reading.
    EXPECT_TRUE(runUntil([&] { return martel->StringGrid1->cells(1, 2) == QStringLiteral("22.000"); }));
    EXPECT_EQ(martel->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
}

}
