#include "app/main_form.h"
#include "devices/precision/pyxant_window.h"
#include "forms/forms.h"
#include "interface/device_registry.h"
#include "interface/interface_file.h"
#include "interface/interface_file_record.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/frame_state.h"
#include "sim/pyxant_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// A Pyxant bridge placed from the palette on COM7, where its simulator answers.
class PyxantWindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        pyxant = placeWindow<TPyxantWindow>(QStringLiteral("Dravenor Pyxant"), QStringLiteral("COM7"), &sim);
        ASSERT_NE(pyxant, nullptr);
    }

    RadioButton* radio(int number) const
    {
        return pyxant->component<RadioButton>(QStringLiteral("RadioButton%1").arg(number));
    }
    Label* label(int number) const { return pyxant->component<Label>(QStringLiteral("Label%1").arg(number)); }
    CheckBox* box(int number) const { return pyxant->component<CheckBox>(QStringLiteral("CheckBox%1").arg(number)); }

    // Poll ticks until done holds, at most maxTicks of them.
    void runUntil(const std::function<bool()>& done, int maxTicks = 40)
    {
        for (int i = 0; i < maxTicks && !done(); ++i)
            runWindow(pyxant, 250, 250);
    }
    QString cell(int col, int row) const { return pyxant->StringGrid1->cells(col, row); }
    QString output(int row) const { return pyxant->StringGrid2->cells(2, row); }
    void startAndReadAll(int rows = 3)
    {
        pyxant->Button1Click();
        runUntil([&] {
            for (int row = 1; row <= rows; ++row)
                if (cell(3, row).isEmpty())
                    return false;
            return true;
        });
    }
    void chooseOutput(int row, const QString& choice)
    {
        pyxant->StringGrid2->setCol(1);
        pyxant->StringGrid2->setRow(row);
        pyxant->StringGrid2DblClick();
        pyxant->ComboBox1->setText(choice);
        pyxant->BitBtn1Click();
    }
    void clickLogFlag(int row)
    {
        const QPoint at = pyxant->StringGrid1->cellRect(6, row).center();
        pyxant->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    // The requests of one step, the one that ends with the read of the channel named.
    QList<QByteArray> stepOf(const QByteArray& channel)
    {
        // The harness may still be reading the last command off the line.
        waitUntil([&] { return sim.requests().value(sim.requestCount() - 1).startsWith("READ"); }, 100);
        const QList<QByteArray> requests = sim.requests();
        for (qsizetype end = requests.size() - 1; end >= 0; --end) {
            if (requests[end] != "READ?" || end == 0)
                continue;
            qsizetype begin = end;
            while (begin > 0 && requests[begin - 1] != "READ?" && !requests[begin - 1].startsWith("PYXA"))
                --begin;
            const QList<QByteArray> step = requests.mid(begin, end - begin + 1);
            if (step.contains("SENSE:" + channel))
                return step;
        }
        return {};
    }
    // The three readings the simulator gives, each in its own channel's row.
    ::testing::AssertionResult eachShowsItsOwn() const
    {
        if (cell(1, 1) == QLatin1String("100.0200") && cell(1, 2) == QLatin1String("100.0300")
            && cell(1, 3) == QLatin1String("100.0100"))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << cell(1, 1).toStdString() << " " << cell(1, 2).toStdString() << " "
                                             << cell(1, 3).toStdString();
    }
    // Each tick reads whatever the bridge has answered by then, however long a loaded machine
    // takes to carry it to the port.
    void tick()
    {
        Clock::advanceMs(250);
        ASSERT_TRUE(answered(sim, *pyxant));
        pyxant->pollTick();
    }
    // The replies held back go out, and are in the port before the next tick.
    void release()
    {
        const qint64 sent = sim.bytesSentInAll() + sim.releaseRepliesBefore(sim.requestsInAll());
        ASSERT_TRUE(waitUntil([&] { return sim.bytesSentInAll() >= sent; }));
    }
    // With replies held from now on, ticks until channel 3's read has gone out unanswered;
    // then the line comes ahead of that answer and a tick reads it.
    void sendAheadOfTheReadOf3(const QByteArray& line)
    {
        sim.holdReplies(true);
        const auto readOf3Asked = [&] {
            sim.waitUntilLineHeard();
            return sim.selectedChannel() == 3 && sim.requests().value(sim.requestCount() - 1) == "READ?";
        };
        for (int i = 0; i < 40 && !readOf3Asked(); ++i) {
            ASSERT_NO_FATAL_FAILURE(release());
            ASSERT_NO_FATAL_FAILURE(tick());
        }
        ASSERT_TRUE(readOf3Asked());
        sim.send(line);
        ASSERT_TRUE(waitUntil([&] { return pyxant->port().bytesWaiting() >= line.size(); }));
        ASSERT_NO_FATAL_FAILURE(tick());
    }
    // A round of the three channels, each tick leaving every reading in its own row.
    // releasing: whatever went out while the replies were still held is answered too.
    void readARoundShowingEachItsOwn(bool releasing)
    {
        const qsizetype reads = sim.requests().count("READ?");
        for (int i = 0; i < 40 && sim.requests().count("READ?") < reads + 3; ++i) {
            if (releasing) {
                ASSERT_NO_FATAL_FAILURE(release());
            }
            ASSERT_NO_FATAL_FAILURE(tick());
            ASSERT_TRUE(eachShowsItsOwn());
        }
        EXPECT_GE(sim.requests().count("READ?"), reads + 3);
    }

    PyxantSimulator sim;
    TPyxantWindow* pyxant = nullptr;
};

TEST_F(PyxantWindowTest, TheCurrentRuleWritesRangeCurrentAndSpanTexts)
{
    struct Case {
        int currentButton;
        int rangeButton;
        const char* range;
        const char* current;
        const char* span;
    };
    // Channel 1's tab: current 76 (0.01), 28 to 33 (0.1 to 10.0), range 34 to 36; labels 7, 10, 12.
    const Case cases[] = {
        {30, 35, "0-500ohm", "1", "500"},
        {76, 36, "0-250000ohm", "0.01", "250000"},
        {31, 34, "0-62ohm", "2", "62"},
    };
    EXPECT_EQ(label(7)->caption(), QStringLiteral("0-500ohm"));   // the form's defaults
    for (const Case& c : cases) {
        radio(c.currentButton)->setChecked(true);
        radio(c.rangeButton)->setChecked(true);
        EXPECT_EQ(label(7)->caption(), QLatin1String(c.range)) << c.currentButton;
        EXPECT_EQ(label(10)->caption(), QLatin1String(c.current)) << c.currentButton;
        EXPECT_EQ(label(12)->caption(), QLatin1String(c.span)) << c.currentButton;
    }
    LocaleGuard comma(QLatin1Char(','));
    radio(29)->setChecked(true);
    EXPECT_EQ(label(10)->caption(), QStringLiteral("0.5"));
}

TEST_F(PyxantWindowTest, VoltsDisablesWhatOnlyAResistanceNeeds)
{
    // "Chans 10-19": function 55 to 57, references 58 to 63, currents 73 and 64 to 69,
    // ranges 70 to 72, range text Label21 (hidden rather than disabled).
    radio(55)->setChecked(true);
    for (int n : {58, 63, 64, 69, 70, 72})
        EXPECT_FALSE(radio(n)->isEnabled()) << n;
    EXPECT_TRUE(radio(73)->isEnabled());
    EXPECT_FALSE(label(21)->isVisibleTo(label(21)->parentWidget()));
    for (int n : {4, 25, 28, 34})
        EXPECT_TRUE(radio(n)->isEnabled()) << n;
    EXPECT_TRUE(label(7)->isEnabled());

    // "Chan 1" disables its range text; ohms again enables everything.
    radio(1)->setChecked(true);
    EXPECT_FALSE(label(7)->isEnabled());
    EXPECT_FALSE(radio(33)->isEnabled());
    EXPECT_TRUE(radio(76)->isEnabled());
    radio(2)->setChecked(true);
    EXPECT_TRUE(label(7)->isEnabled());
    EXPECT_TRUE(radio(33)->isEnabled());

    // Channel 3 as the reference resistor measures nothing of its own.
    radio(27)->setChecked(true);
    for (int n : {20, 24, 46, 51, 52})
        EXPECT_FALSE(radio(n)->isEnabled()) << n;
    EXPECT_TRUE(radio(74)->isEnabled());
    EXPECT_TRUE(pyxant->Edit1->isEnabled());
    radio(18)->setChecked(true);
    EXPECT_FALSE(pyxant->Edit1->isEnabled());
    EXPECT_TRUE(radio(20)->isEnabled());
}

TEST_F(PyxantWindowTest, ConvertRatioIsOfferedOnlyAgainstTheReferenceResistorOnChannel3)
{
    CheckBox* convert1 = box(1);
    EXPECT_FALSE(convert1->isEnabled());
    radio(3)->setChecked(true);     // channel 1 "Ratio"
    radio(25)->setChecked(true);    // reference "Channel 3"
    EXPECT_FALSE(convert1->isEnabled());
    radio(27)->setChecked(true);    // channel 3 "Reference Resistor"
    EXPECT_TRUE(convert1->isEnabled());
    EXPECT_FALSE(box(4)->isEnabled());   // channel 2 is not a ratio
    radio(6)->setChecked(true);     // reference "25 Ohm"
    EXPECT_FALSE(convert1->isEnabled());
    // The function rule does not look at the reference: the handler run last decides.
    radio(2)->setChecked(true);
    radio(3)->setChecked(true);
    EXPECT_TRUE(convert1->isEnabled());
    radio(17)->setChecked(true);    // channel 3 "Volts"
    EXPECT_FALSE(convert1->isEnabled());
}

TEST_F(PyxantWindowTest, AResistanceChannelIsConfiguredReadAndCollected)
{
    startAndReadAll();
    EXPECT_EQ(pyxant->ChannelNames, (QStringList{"CHAN 2", "CHAN 3", "CHAN 1"}));
    EXPECT_EQ(pyxant->Label16->caption(), QStringLiteral("PYXANT"));
    EXPECT_EQ(pyxant->Label11->caption(), QStringLiteral("COM7 Port OPEN"));
    const QList<QByteArray> requests = sim.requests();
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests.mid(0, 3), (QList<QByteArray>{"PYXA:STAR?", "SENSE:CHAN 2", "READ?"}));
    EXPECT_EQ(stepOf("CHAN 3"), (QList<QByteArray>{"SENSE:FUNC FRES", "CURR 1", "SENS:FRES:RANG 500,1",
                                                   "SENSE:CHAN 3", "SENSE:FRES:REF 203", "READ?"}));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(cell(0, row), pyxant->ChannelNames[row - 1]);
        EXPECT_EQ(cell(2, row), QStringLiteral("Ohm")) << row;
        EXPECT_EQ(cell(5, row), QStringLiteral("TRUE"));
    }
    EXPECT_EQ(cell(1, 1), QStringLiteral("100.0200"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("100.0100"));
    EXPECT_EQ(output(2), QStringLiteral("100.030000"));
    // Every reading moves the trend of every channel on.
    ASSERT_EQ(pyxant->trendHistory().rowCount(), 3);
    EXPECT_DOUBLE_EQ(pyxant->trendHistory().values(2).back(), 100.01);

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 3);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1Pyxant  CHAN 2 COM7"));
    EXPECT_EQ(logger->DataGrid->cells(0, 3), QStringLiteral("3Pyxant  CHAN 1 COM7"));
    EXPECT_TRUE(logger->DataGrid->cells(1, 3).startsWith(QStringLiteral("100.01")));

    // The units follow the function: the units cell opens no dialog.
    SelectUnitsWindow->Label1->setCaption(QString());
    QTimer::singleShot(0, SelectUnitsWindow, [] {
        if (SelectUnitsWindow->isVisible())
            SelectUnitsWindow->Button2Click();
    });
    const QPoint unitsCell = pyxant->StringGrid1->cellRect(2, 1).center();
    pyxant->gridMouseUp(Qt::LeftButton, Qt::NoModifier, unitsCell.x(), unitsCell.y());
    EXPECT_TRUE(SelectUnitsWindow->Label1->caption().isEmpty());

    // The user's flags hold until the next start reply: only channel 2 goes on being read.
    clickLogFlag(2);
    clickLogFlag(3);
    EXPECT_TRUE(cell(1, 2).isEmpty());
    EXPECT_TRUE(cell(5, 2).isEmpty());
    sim.clearRecords();
    runWindow(pyxant, 2000, 250);
    for (const QByteArray& request : sim.requests())
        EXPECT_TRUE(!request.startsWith("SENSE:CHAN") || request == "SENSE:CHAN 2") << request.toStdString();
}

TEST_F(PyxantWindowTest, AnExpansionReplyGivesItsChannelsWithTheirOwnTabsSettings)
{
    sim.setStartReply("PYXANT,10,20");
    radio(88)->setChecked(true);   // "Chans 20-29" at 1.0 mA
    radio(65)->setChecked(true);   // "Chans 10-19" at 0.5 mA
    pyxant->Button1Click();
    runUntil([&] { return pyxant->ChannelNames.size() == 22; });
    ASSERT_EQ(pyxant->ChannelNames.size(), 22);
    EXPECT_TRUE(pyxant->CheckBox2->checked());
    EXPECT_TRUE(pyxant->CheckBox7->checked());
    EXPECT_EQ(pyxant->StringGrid2->rowCount(), 23);
    // Only the first three channels are logged after a start reply; CHAN 25 is row 18.
    EXPECT_EQ(cell(5, 18), QStringLiteral("FALSE"));
    clickLogFlag(18);
    runUntil([&] { return !stepOf("CHAN 25").isEmpty(); }, 40);
    EXPECT_EQ(stepOf("CHAN 25"), (QList<QByteArray>{"SENSE:FUNC FRES", "CURR 1", "SENS:FRES:RANG 500,1",
                                                    "SENSE:CHAN 25", "SENSE:FRES:REF 203", "READ?"}));
    EXPECT_EQ(cell(0, 18), QStringLiteral("CHAN 25"));
}

TEST_F(PyxantWindowTest, ARatioAgainstChannel3IsScaledByTheReferenceResistor)
{
    radio(27)->setChecked(true);   // channel 3 "Reference Resistor", Edit1 "100"
    radio(3)->setChecked(true);    // channel 1 "Ratio"
    radio(25)->setChecked(true);   // reference "Channel 3"
    box(1)->setChecked(true);
    sim.setReading(1, "1.0025");
    startAndReadAll();
    EXPECT_EQ(cell(1, 3), QStringLiteral("100.25"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("OhmC"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("100"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("OhmC"));
    EXPECT_EQ(output(2), QStringLiteral("100.030000"));   // the output page keeps the measurement
    EXPECT_EQ(stepOf("CHAN 1"), (QList<QByteArray>{"SENSE:FUNC RAT", "CURR 1", "SENS:FRES:RANG 500,1",
                                                   "SENSE:CHAN 1", "SENSE:RAT:REF 3", "READ?"}));

    pyxant->Edit1->setText(QStringLiteral("100.5"));
    pyxant->StringGrid1->setCell(3, 3, QString());
    runUntil([&] { return !cell(3, 3).isEmpty(); });
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1001"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("Ratio"));
}

TEST_F(PyxantWindowTest, ReadRepliesTakeTheirFirstFieldAndShowSentinelsForNoNumber)
{
    LocaleGuard comma(QLatin1Char(','));
    // A word answers a read once the settings before it are acknowledged: until then it is
    // taken for their acknowledgement.
    sim.setAcknowledging(true);
    answerDuringWaits(sim, pyxant);
    sim.setReading(2, "100.125,OHM");
    sim.setReading(3, "OVER");
    startAndReadAll();
    EXPECT_EQ(cell(1, 1), QStringLiteral("100,125"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("Ohm"));   // the function's unit, not the reply's
    EXPECT_EQ(cell(1, 2), QStringLiteral("-1002"));
    EXPECT_EQ(output(2), QStringLiteral("-1002,000000"));
    EXPECT_TRUE(pyxant->Memo1->lines().toStringList().contains(QStringLiteral("Value Pre: 100.125")));
    EXPECT_TRUE(pyxant->Memo1->lines().toStringList().contains(QStringLiteral("Value Post: 100,125")));
}

// A line that comes while a read is awaited and is no answer to it (a blank line, an echo
// of what was sent, line noise, a late acknowledgement of the settings in the bridge's own
// form or in one the window does not know, a late answer to a start or identification
// query) is no reading: taken for one, every reading after it would stand under the channel
// after its own. A stray byte ahead of the answer is no part of it: the answer is still read.
TEST_F(PyxantWindowTest, ALineThatAnswersNoReadNeverMovesAReadingToAnotherChannel)
{
    // The acknowledgements in a form the window does not know come first: the bridge is not
    // yet known to acknowledge anything, as it is once "OK" has come.
    const QByteArray interlopers[] = {"ACK\r", "Done\r", "\r", "READ?\r", "SENSE:CHAN 3\r", "\xFF\r", "#?~noise\r",
                                      "OK\r", "\xFF", "PYXANT,10,20\r", "DRAVENOR,PYXANT,20517,1.02\r"};
    startAndReadAll();
    ASSERT_TRUE(eachShowsItsOwn());
    for (const QByteArray& line : interlopers) {
        SCOPED_TRACE(line.toStdString());
        // Answered until channel 3's read goes out; its answer is held back.
        ASSERT_NO_FATAL_FAILURE(sendAheadOfTheReadOf3(line));
        ASSERT_TRUE(sim.waitUntilLineHeard());
        ASSERT_NO_FATAL_FAILURE(release());
        sim.holdReplies(false);
        ASSERT_NO_FATAL_FAILURE(readARoundShowingEachItsOwn(false));
    }
}

// The settings before a read acknowledged late, in a form the window does not know: a line
// that comes ahead of those acknowledgements (a stray line end or byte, line noise, an echo
// of what was sent) is none of them. Counted as one, the last acknowledgement would be taken
// for the reading, and the reading for the next channel's.
TEST_F(PyxantWindowTest, ALineAheadOfLateAcknowledgementsIsNoneOfThem)
{
    const QByteArray interlopers[] = {"\r\n", "\xFF\r", "#?~noise\r", "READ?\r", "SENSE:CHAN 3\r"};
    startAndReadAll();
    ASSERT_TRUE(eachShowsItsOwn());
    for (const QByteArray& line : interlopers) {
        SCOPED_TRACE(line.toStdString());
        // Channel 3's settings and read go out; their acknowledgements and answer are held.
        sim.setAcknowledgement("ACK\r");
        ASSERT_NO_FATAL_FAILURE(sendAheadOfTheReadOf3(line));
        ASSERT_NO_FATAL_FAILURE(release());
        sim.holdReplies(false);
        sim.setAcknowledgement({});
        ASSERT_NO_FATAL_FAILURE(readARoundShowingEachItsOwn(true));
    }
}

TEST_F(PyxantWindowTest, FrontPanelReadingsAskByNumberAndShowTheBridgesUnit)
{
    pyxant->CheckBox3->setChecked(true);
    startAndReadAll();
    EXPECT_EQ(sim.requests().mid(0, 3), (QList<QByteArray>{"PYXA:STAR?", "SENSE:CHAN 2", "READ2?"}));
    EXPECT_TRUE(sim.requests().contains("READ3?"));
    EXPECT_FALSE(sim.requests().contains("SENSE:FUNC FRES"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("100.0200"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("OHM"));

    // A request already on its way is still answered with a reading.
    sim.setFrontPanelReply("OVERLOAD");
    runUntil([&] { return cell(2, 1) == QLatin1String("OVERLOAD"); });
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("OVERLOAD"));
    EXPECT_EQ(output(1), QStringLiteral("-1000.000000"));
}

TEST_F(PyxantWindowTest, AThermocoupleOutputIsConvertedAndReachesTheDatalogger)
{
    sim.setReading(2, "0.004096");
    startAndReadAll();
    chooseOutput(1, QStringLiteral("TC TYPE K"));
    EXPECT_EQ(pyxant->StringGrid2->cells(1, 1), QStringLiteral("TC TYPE K"));
    EXPECT_FALSE(pyxant->Panel6->isVisibleTo(pyxant));
    // The step already sent measured a resistance; the next one a voltage.
    runUntil([&] { return stepOf("CHAN 2").value(0) == "SENSE:FUNC VOLT"; });
    pyxant->StringGrid1->setCell(3, 1, QString());
    runUntil([&] { return !cell(3, 1).isEmpty(); });
    EXPECT_EQ(stepOf("CHAN 2"), (QList<QByteArray>{"SENSE:FUNC VOLT", "SENSE:VOLT:RANG 0.1", "SENSE:CHAN 2", "READ?"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("0.004096"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("°C"));
    EXPECT_EQ(output(1), QStringLiteral("99.963286"));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->DataGrid->cells(1, 1), QStringLiteral("99.963286"));
    EXPECT_EQ(logger->DataGrid->cells(2, 1), QStringLiteral("°C"));

    // "None" empties choice and value: the datalogger falls back to the reading.
    chooseOutput(1, QStringLiteral("None"));
    EXPECT_TRUE(pyxant->StringGrid2->cells(1, 1).isEmpty());
    EXPECT_TRUE(output(1).isEmpty());
    logger->CollectDeviceReadings();
    EXPECT_EQ(logger->DataGrid->cells(1, 1), QStringLiteral("0.004096"));

    // An unlogged row offers no choice; turning a flag off empties its choice and value.
    chooseOutput(3, QStringLiteral("PRT IEC60751(4-Wire)"));
    clickLogFlag(3);
    EXPECT_TRUE(pyxant->StringGrid2->cells(1, 3).isEmpty());
    EXPECT_TRUE(output(3).isEmpty());
    pyxant->StringGrid2->setCol(1);
    pyxant->StringGrid2->setRow(3);
    pyxant->StringGrid2DblClick();
    EXPECT_FALSE(pyxant->Panel6->isVisibleTo(pyxant));
}

TEST_F(PyxantWindowTest, AfterARestartOnlyAStartReplyRebuildsTheList)
{
    sim.setStartReply("PYXANT,10");
    startAndReadAll();
    ASSERT_EQ(pyxant->ChannelNames.size(), 12);
    clickLogFlag(5);
    sim.setSilent(true);
    const auto restarted = [&] { return pyxant->Memo1->lines().toStringList().join('\n').contains(QStringLiteral("Restarted: ")); };
    for (int ms = 0; ms < 37000 && !restarted(); ms += 1000)
        runWindow(pyxant, 1000, 1000);
    ASSERT_TRUE(restarted());
    // The restart's query goes out once the answer given up on can no longer come.
    ASSERT_TRUE(pyxant->session().holdingForLateAnswer());
    EXPECT_NE(sim.requests().value(sim.requestCount() - 1), QByteArray("PYXA:STAR?"));
    Clock::advanceMs(pyxant->session().lateAnswerHoldMs());
    pyxant->pollTick();
    // The simulator records on its own thread: let the restart's query arrive before clearing.
    waitUntil([&] { return sim.requests().value(sim.requestCount() - 1) == "PYXA:STAR?"; }, 2000);
    EXPECT_EQ(sim.requests().last(), QByteArray("PYXA:STAR?"));
    // Readings that stopped coming are not left live: the logged channels read missing.
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(cell(1, 5), QStringLiteral("-1000"));
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // A reading that comes late is not the start reply.
    sim.clearRecords();
    sim.send("100.0300\r");
    // In the port before the program's time goes on: a tick on a loaded machine would
    // otherwise find nothing yet, and the reply would come after the window's own wait.
    ASSERT_TRUE(answered(sim, *pyxant));
    runWindow(pyxant, 500, 250);
    EXPECT_EQ(sim.requestCount(), 0);
    EXPECT_EQ(pyxant->ChannelNames.size(), 12);
    EXPECT_TRUE(pyxant->rowLogged(5));
    sim.send("PYXANT\r");
    ASSERT_TRUE(answered(sim, *pyxant));
    runWindow(pyxant, 500, 250);
    EXPECT_EQ(pyxant->ChannelNames, (QStringList{"CHAN 2", "CHAN 3", "CHAN 1"}));
    EXPECT_FALSE(pyxant->rowLogged(5));
    sim.waitForRequests(2, 2000);
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"SENSE:CHAN 2", "READ?"}));
    // Readings of the old list do not stand under the new names.
    EXPECT_TRUE(cell(1, 3).isEmpty());
}

TEST_F(PyxantWindowTest, ALineLongerThanTheBufferIsDroppedWhole)
{
    // Cut at the buffer's size, its tail would read as a start reply.
    sim.setStartReply(QByteArray(250, 'X') + "PYXANT,10\r" + "PYXANT,20");
    pyxant->Button1Click();
    runUntil([&] { return !pyxant->ChannelNames.isEmpty(); }, 8);
    EXPECT_EQ(pyxant->ChannelNames.size(), 22);
}

TEST_F(PyxantWindowTest, TheChannelSettingsAreKeptInTheInterfaceFile)
{
    radio(27)->setChecked(true);   // channel 3 "Reference Resistor": kept as "Ratio"
    pyxant->Edit1->setText(QStringLiteral("25"));
    radio(3)->setChecked(true);    // channel 1 "Ratio", reference "Channel 3", 10 mA, "High"
    radio(25)->setChecked(true);
    radio(33)->setChecked(true);
    radio(36)->setChecked(true);
    box(1)->setChecked(true);
    radio(9)->setChecked(true);    // channel 2 "Volts" at 0.01 mA
    radio(75)->setChecked(true);
    radio(59)->setChecked(true);   // "Chans 10-19" reference "10 Ohm", "Low"
    radio(70)->setChecked(true);

    InterfaceFileRecord record;
    const WindowClassEntry* entry = deviceRegistry().windowClass(QStringLiteral("TPyxantWindow"));
    ASSERT_TRUE(entry && entry->interfaceFileOptions);
    entry->interfaceFileOptions->capture(pyxant, record);
    const qint32 values[] = {3, 6, 6, 3, 1, 3, 0, 2, 3, 3, 3, 2, 2, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(record.values[std::size_t(i)], values[i]) << i;
    EXPECT_TRUE(record.flags[0]);
    EXPECT_FALSE(record.flags[1]);
    EXPECT_EQ(record.texts[0], QStringLiteral("25"));

    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("pyxant.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pyxant = dynamic_cast<TPyxantWindow*>(MainForm->findChildByCaption(QStringLiteral("Dravenor Pyxant on COM7")));
    ASSERT_NE(pyxant, nullptr);
    for (int n : {27, 3, 25, 33, 36, 9, 75, 59, 70})
        EXPECT_TRUE(radio(n)->checked()) << n;
    EXPECT_TRUE(box(1)->checked());
    EXPECT_TRUE(box(1)->isEnabled());
    EXPECT_EQ(pyxant->Edit1->text(), QStringLiteral("25"));
    EXPECT_EQ(label(7)->caption(), QStringLiteral("0-250ohm"));

    // The loaded window is polled like a placed one.
    startAndReadAll();
    EXPECT_EQ(stepOf("CHAN 1"), (QList<QByteArray>{"SENSE:FUNC RAT", "CURR 10", "SENS:FRES:RANG 250,10",
                                                   "SENSE:CHAN 1", "SENSE:RAT:REF 3", "READ?"}));
    EXPECT_EQ(cell(1, 3), QStringLiteral("2500.25"));   // 100.01 x 25
}

TEST_F(PyxantWindowTest, APortThatCannotBeOpenedIsReportedAndNothingIsPolled)
{
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM7"), QStringLiteral("/nonexistent/tty"));
    pyxant->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM7 (/nonexistent/tty): no such device"});
    EXPECT_EQ(pyxant->Label11->caption(), QStringLiteral("COM7 Port Open FAILED"));
    EXPECT_FALSE(pyxant->Timer1->enabled());
}

} // namespace
