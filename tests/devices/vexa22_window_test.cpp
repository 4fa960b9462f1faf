/*
 * Exercises a Vexa-22 window against a simulated thermometer and, in some tests, a simulated
 * switchbox. Start first asks for the sensor table with "GET CONFIG", and the "GET DATA" cycle
 * follows. A test presses the window's buttons by calling their handlers, then lets program time
 * run through the fixture's repliesRead or runUntil, or calls a timer handler itself to take one
 * step. What the window did is then read from its grids, its cycle log and the requests the
 * simulator recorded. Grid contents and log flags are set before Start where the first cycle
 * depends on them.
 */
#include "app/main_form.h"
#include "devices/precision/vexa22_window.h"
#include "devices/switchbox/switchbox_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "sim/switchbox_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "vexa2_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace {

class Vexa22WindowTest : public Vexa2FamilyTest<TVexa22Window> {
protected:
    Vexa22WindowTest() : Vexa2FamilyTest("Dravenor Vexa-22") {}

    // Picks a sensor as a user would: entering column 1 of the row must bring up the list, and
    // closing the list stores the choice. The entry counts from 0, while the sensor number stored
    // in column 2 counts from 1, so entry 1 gives "2". A failed ASSERT leaves only this helper;
    // the test itself goes on.
    void chooseSensor(int row, int entry)
    {
        bool canSelect = true;
        vexa->StringGrid3SelectCell(1, row, canSelect);
        ASSERT_FALSE(vexa->ComboBox1->isHidden());
        vexa->ComboBox1->setItemIndex(entry);
        vexa->ComboBox1CloseUp();
    }

};

TEST_F(Vexa22WindowTest, StartReadsTheSensorTableBeforeTheFirstReading)
{
    EXPECT_EQ(vexa->Panel2->caption(), QStringLiteral("Dravenor Vexa-22 Thermometer"));
    EXPECT_FALSE(vexa->TabSheet3->tabVisible());
    EXPECT_EQ(vexa->StringGrid3->cells(0, 16), QStringLiteral("Channel B16"));
    EXPECT_FALSE(vexa->IAmTheServer->isVisible());
    // Numbers assigned before the table is known get their titles from it.
    vexa->StringGrid3->setCell(2, 1, QStringLiteral("2"));
    // The simulated table has two sensors, so number 5 matches none and its title must stay empty,
    // while number 2 becomes "Sensor2Pt25".
    vexa->StringGrid3->setCell(2, 2, QStringLiteral("5"));

    vexa->Button1Click();
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.receivedText(), QByteArray("GET CONFIG\r\n"));
    EXPECT_EQ(vexa->Timer1->interval(), 5000);
    // The sensor table counts as a reply too: the fixture counts whenever Timer1 has stopped and
    // Timer2 or Timer3 is running.
    ASSERT_TRUE(repliesRead(1));
    EXPECT_EQ(vexa->SensorTitles(), (QStringList{"Sensor1Pt100", "Sensor2Pt25"}));
    const auto row = [&](int r) { return QStringList{vexa->StringGrid2->cells(0, r), vexa->StringGrid2->cells(1, r)}; };
    EXPECT_EQ(row(1), (QStringList{"Sensor1Pt100", "CoeffA"}));
    EXPECT_EQ(row(2), (QStringList{"Sensor2Pt25", "CoeffB"}));
    EXPECT_EQ(vexa->StringGrid2->cells(0, 0), QString());   // "Header" is not stored
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(QStringLiteral("Header")));
    EXPECT_EQ(vexa->StringGrid3->cells(1, 1), QStringLiteral("Sensor2Pt25"));
    EXPECT_EQ(vexa->StringGrid3->cells(1, 2), QString());

    ASSERT_TRUE(repliesRead(1));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.requests().mid(1), (QList<QByteArray>{"GET DATA"}));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("0.0316"));
    ASSERT_EQ(datalogger()->liveChannelCount(), 2);
    EXPECT_EQ(datalogger()->DataGrid->cells(0, 1), QStringLiteral("1 Vexa-22  A1 COM6"));
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("0.0316")));
    // The assignment list offers the table's sensors.
    chooseSensor(3, 1);
    EXPECT_EQ(vexa->StringGrid3->cells(1, 3), QStringLiteral("Sensor2Pt25"));
    EXPECT_EQ(vexa->StringGrid3->cells(2, 3), QStringLiteral("2"));
    EXPECT_TRUE(vexa->ComboBox1->isHidden());
}

// A Start while the last line of a reading is still on its way: the rest of that answer
// comes first and ends it, and what "GET CONFIG" brings back after it is the sensor table,
// so the readings go on.
TEST_F(Vexa22WindowTest, AStartWhileAReadingsLastLineIsOnItsWayStillReadsTheSensorTable)
{
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(1));
    ASSERT_EQ(vexa->SensorTitles(), (QStringList{"Sensor1Pt100", "Sensor2Pt25"}));
    sim.holdReplies(true);
    // Runs until the first "GET DATA" has gone out and its answer is held in the simulator. The
    // table was read before holding began.
    ASSERT_TRUE(runUntil([&] { return sim.oldestHeldReply() >= 0; }));
    ASSERT_EQ(sim.requests().last(), QByteArray("GET DATA"));
    // All of the answer but the tail of its last line is read.
    const qsizetype head = sim.heldReplyBytes(sim.oldestHeldReply()) - 3;
    ASSERT_GT(head, 0);
    sim.releaseHeldBytes(head);
    ASSERT_TRUE(waitUntil([&] { return vexa->port().bytesWaiting() >= head; }));
    // Polls directly instead of through step(), which would also advance the clock and could fire
    // the other timers.
    vexa->pollTick();
    // Blanks a title left by the first Start, so that finding it again at the end proves the table
    // was read a second time.
    vexa->StringGrid2->setCell(0, 1, QString());
    // The count so far is also the index of the next request, so mid(asked) below sees only what
    // the second Start and its cycle sent.
    const int asked = sim.requestCount();
    vexa->Button1Click();
    ASSERT_TRUE(sim.waitForRequests(asked + 1));
    ASSERT_EQ(sim.requests().value(asked), QByteArray("GET CONFIG"));
    sim.releaseHeldBytes(-1);
    sim.holdReplies(false);
    sim.releaseRepliesBefore(sim.requestsInAll());
    EXPECT_TRUE(runUntil([&] {
        return sim.requests().mid(asked).contains("GET DATA") && vexa->StringGrid1->cells(1, 1) == QLatin1String("0.0316");
    }));
    EXPECT_EQ(vexa->StringGrid2->cells(0, 1), QStringLiteral("Sensor1Pt100"));
}

TEST_F(Vexa22WindowTest, ABoxChannelGetsItsSensorAroundTheBoxStep)
{
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(vexa->TabSheet3->tabVisible());
    // Row 3 here is B3, because this grid has no row for A1. In the reading grid B3 is row 4,
    // after A1, B1 and B2; its index in the channel list, counted from 0, is 3, and so is its
    // relay number.
    vexa->StringGrid3->setCell(2, 3, QStringLiteral("2"));
    logOnly(4);   // B3
    vexa->Button1Click();
    EXPECT_EQ(rowNames(), (QStringList{"A1", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"}));
    EXPECT_EQ(vexa->CurrentChannel, 3);
    ASSERT_TRUE(repliesRead(2));   // the sensor table, then the first reading
    ASSERT_TRUE(vexa->Timer2->enabled());
    EXPECT_EQ(vexa->Timer3->interval(), 4000);

    // This is the program's clock, which the waits inside the step move forward, so the elapsed
    // time can be compared exactly: 500 + 1600 = 2100 ms.
    const qint64 before = Clock::monotonicMs();
    const int requests = 2;   // "GET CONFIG", "GET DATA"
    ASSERT_TRUE(sim.waitForRequests(requests));
    vexa->Timer2Timer();
    // Input B is let go, the box switched, and after its settling time the sensor chosen.
    EXPECT_EQ(Clock::monotonicMs() - before, 500 + 1600);
    ASSERT_TRUE(sim.waitForRequests(requests + 2));
    EXPECT_EQ(sim.requests().mid(requests), (QList<QByteArray>{"SET SEN2 00", "SET SEN2 02"}));
    // The box is on its own serial line and switches independently of the instrument's requests,
    // so its relay has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return boxSim(QStringLiteral("COM5")).selectedRelay() == 3; }));
    // The request list cannot show when the box was switched; the cycle log places that step
    // between the two sensor commands.
    EXPECT_EQ(cycleLog().mid(cycleLog().size() - 3), (QStringList{"SET SEN2 00", "Select: B3", "SET SEN2 02"}));
    EXPECT_TRUE(waitUntil([&] { return sim.selectedSensor() == 2; }));
    EXPECT_TRUE(vexa->Timer3->enabled());

    // The next reading of B3 reads box channel 3.
    ASSERT_TRUE(repliesRead(1));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 4), QStringLiteral("108.8550"));
}

TEST_F(Vexa22WindowTest, ClosingDuringTheStepsWaitsEndsTheStep)
{
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    vexa->StringGrid3->setCell(2, 3, QStringLiteral("2"));
    logOnly(4);   // B3
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(2));
    ASSERT_TRUE(sim.waitForRequests(2));
    // Becomes null when the window is destroyed, which the plain pointer in the fixture cannot
    // show.
    QPointer<TVexa22Window> window(vexa);
    // The zero timer fires once the step's first wait runs the event loop, so the close arrives in
    // the middle of Timer2Timer. The answer is queued before the click because closing asks for
    // confirmation.
    QTimer::singleShot(0, vexa, [&] {
        scriptedDialogs().answerQuestion(DialogButton::Yes);
        vexa->Button5Click();
    });
    vexa->Timer2Timer();
    // "SET SEN2 00" went out; neither the box nor the sensor was set after the close.
    EXPECT_FALSE(sim.waitForRequests(4, 100));
    EXPECT_EQ(sim.requests().mid(2), QList<QByteArray>{"SET SEN2 00"});
    EXPECT_NE(boxSim(QStringLiteral("COM5")).selectedRelay(), 3);
    // Deferred deletion normally waits for the event loop; delivering it here destroys the window
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    vexa = nullptr;
}

TEST_F(Vexa22WindowTest, WithoutASensorTableTheWatchdogLeadsIntoTheDataCycle)
{
    // With an empty reply the request for the table brings nothing back, so only the window's own
    // timeout can move the cycle on.
    sim.setConfigReply({});
    vexa->Button1Click();
    // The limit is program time: at most 300 steps of 100 ms.
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); }, 30000));
    EXPECT_TRUE(cycleLog().value(0).startsWith(QStringLiteral("Restarted: ")));
    EXPECT_EQ(cycleLog().value(1), QStringLiteral("GET DATA: A1"));
    EXPECT_TRUE(vexa->SensorTitles().isEmpty());
}

TEST_F(Vexa22WindowTest, TheLinkServerWindowGetsTheGridWhileTheWindowServes)
{
    // The window is never handed this form, so it has to find the form and its controls by their
    // names. Changing a name here would break the link.
    auto* server = new Form(QStringLiteral("TGarvoltTransmitterWindow"));
    server->setCaption(QStringLiteral("GarvoltTransmitter"));
    auto* radio = new RadioButton(server, QStringLiteral("Vexa22"));
    auto* grid = new StringGrid(server, QStringLiteral("TransmitterGrid"));
    grid->setColCount(7);
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(2));
    // Two replies have been read, the table and one reading, and neither may touch the form while
    // IAmTheServer is unchecked.
    EXPECT_FALSE(radio->checked());
    EXPECT_EQ(grid->cells(0, 1), QString());

    vexa->IAmTheServer->setChecked(true);
    ASSERT_TRUE(repliesRead(1));
    EXPECT_TRUE(radio->checked());
    // One header row plus A1 and B1.
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cells(0, 2), QStringLiteral("B1"));
    EXPECT_EQ(grid->cells(1, 2), vexa->StringGrid1->cells(1, 2));
    EXPECT_EQ(grid->cells(1, 0), QStringLiteral("Value"));
    delete server;
}

TEST_F(Vexa22WindowTest, ASlaveBoxStepsToB9AndAChannelOfInputAStepsNothing)
{
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    vexa->RadioButton12->setChecked(true);
    EXPECT_TRUE(box->TabSheet2->tabVisible());   // "PRT Slave"
    // B9 is row 10 because A1 takes row 1. logOnly changes only flags that already exist, so a row
    // past the end of RowLogFlags would leave nothing logged.
    logOnly(10);   // B9
    vexa->Button2Click();
    // A1 plus B1 to B16; without a slave the list ends at B8 and has 9 names.
    EXPECT_EQ(vexa->ChannelNames.size(), 17);
    EXPECT_EQ(vexa->ChannelNames.last(), QStringLiteral("B16"));
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(2));
    vexa->Timer2Timer();
    EXPECT_EQ(box->ScrollBar1->position(), 9);
    EXPECT_EQ(cycleLog().last(), QStringLiteral("Select: B9"));
    EXPECT_TRUE(waitUntil([&] { return boxSim(QStringLiteral("COM5")).selectedRelay() == 9; }));

    logOnly(1);   // A1
    ASSERT_TRUE(repliesRead(1));   // B9's reading; A1 is next
    // Only one "SET SEN2" belongs to the B9 step: no sensor number was assigned to B9, so none is
    // chosen after the box has switched.
    const int requests = 4;   // "GET CONFIG", "GET DATA", "SET SEN2 00", "GET DATA"
    ASSERT_TRUE(sim.waitForRequests(requests));
    vexa->Timer2Timer();
    // Nothing follows the colon because A1 is not behind the box. Input B is still let go, which
    // accounts for the single "SET SEN2 00" below.
    EXPECT_EQ(cycleLog().last(), QStringLiteral("Select: "));
    ASSERT_TRUE(sim.waitForRequests(requests + 1));
    EXPECT_EQ(sim.requests().mid(requests), (QList<QByteArray>{"SET SEN2 00"}));
}

TEST_F(Vexa22WindowTest, TheInterfaceFileKeepsTheBoxChoiceAndSensorNumbers)
{
    Vexa2Simulator vexa2Sim;
    auto* vexa2 = placeWindow<TVexa2Window>(QStringLiteral("Dravenor Vexa-2"), QStringLiteral("COM7"), &vexa2Sim);
    ASSERT_NE(vexa2, nullptr);
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    const QString boxName = box->caption();
    vexa->RadioButton12->setChecked(true);
    vexa->ComboBox30->setText(QStringLiteral("COM5"));
    vexa->StringGrid3->setCell(1, 1, QStringLiteral("Sensor2Pt25"));
    vexa->StringGrid3->setCell(2, 1, QStringLiteral("2"));
    // Row 16 is the last box channel. Row 2 stays empty, to check that a gap between assigned
    // numbers survives saving and loading.
    vexa->StringGrid3->setCell(2, 16, QStringLiteral("12"));

    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("vexa22.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    // Windows already marked for deletion are destroyed first, so the lookups by caption below
    // cannot return one of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* loaded = dynamic_cast<TVexa22Window*>(MainForm->findChildByCaption(QStringLiteral("Dravenor Vexa-22 on COM6")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->SBoxB->text(), boxName);
    EXPECT_EQ(loaded->ComboBox30->text(), QStringLiteral("COM5"));
    EXPECT_TRUE(loaded->RadioButton12->checked());
    EXPECT_FALSE(loaded->RadioButton11->checked());
    EXPECT_TRUE(loaded->TabSheet3->tabVisible());
    EXPECT_EQ(loaded->StringGrid3->cells(2, 1), QStringLiteral("2"));
    EXPECT_EQ(loaded->StringGrid3->cells(2, 2), QString());
    EXPECT_EQ(loaded->StringGrid3->cells(2, 16), QStringLiteral("12"));
    EXPECT_EQ(loaded->StringGrid3->cells(1, 1), QString());   // titles come with the next table
    EXPECT_EQ(loaded->StringGrid1->cells(0, 1), QString());   // no channel rows until Start
    // The Vexa-2 beside it keeps its own choice.
    auto* loaded2 = dynamic_cast<TVexa2Window*>(MainForm->findChildByCaption(QStringLiteral("Dravenor Vexa-2 on COM7")));
    ASSERT_NE(loaded2, nullptr);
    EXPECT_EQ(loaded2->SBoxB->text(), QStringLiteral("None"));
    EXPECT_TRUE(loaded2->RadioButton11->checked());
    // The reloaded box is shown on its "User" page without its Setup button.
    auto* loadedBox = dynamic_cast<SwitchboxWindow*>(MainForm->findChildByCaption(boxName));
    ASSERT_NE(loadedBox, nullptr);
    EXPECT_EQ(loadedBox->Notebook1->activePage(), QStringLiteral("User"));
    EXPECT_FALSE(loadedBox->Button5->isVisible());

    // Start must build its list from the restored slave choice: 17 names show that the loaded
    // setting takes effect and is not merely displayed.
    loaded->Button1Click();
    EXPECT_EQ(loaded->ChannelNames.size(), 17);
}

}
