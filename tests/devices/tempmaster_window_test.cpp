#include "app/main_form.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/switchbox/labcal_plus_window.h"
#include "devices/switchbox/tempmaster_protocol.h"
#include "devices/switchbox/tempmaster_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/tempmaster_simulator.h"
#include "support/instrument_answers.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace TempmasterProtocol;

const QString tempmasterName = QStringLiteral("Labfacility Tempmaster");
const QString labcalName = QStringLiteral("Labcal Plus");

TEST(TempmasterProtocolTest, CommandsUnitsSensorTypesAndStatusLines)
{
    EXPECT_EQ(command(selectInputText(Input::A)), QByteArray("INPUT A\n\r"));
    EXPECT_EQ(command(selectInputText(Input::B)), QByteArray("INPUT B\n\r"));
    EXPECT_EQ(command(localText), QByteArray("LOCAL\n\r"));

    struct UnitsCase {
        int units;
        bool thermocouple;
        const char* command;
        const char* cell;
    };
    const UnitsCase units[] = {
        {0, false, "UNITS C", "CEL"},     {1, false, "UNITS F", "FAH"},   {2, true, "UNITS K", "KEL"},
        {3, false, "UNITS OHMS", "Probe"}, {3, true, "UNITS mV", "Probe"},
    };
    for (const UnitsCase& c : units) {
        EXPECT_EQ(unitsText(c.units, c.thermocouple), QString::fromLatin1(c.command)) << c.units;
        EXPECT_EQ(unitsCellText(c.units), QString::fromLatin1(c.cell)) << c.units;
    }

    const QStringList items = sensorTypeItems();
    ASSERT_EQ(items.size(), 9);
    const char* const commands[] = {"SE PRT", "SE R", "SE S", "SE B", "SE J", "SE K", "SE T", "SE E", "SE N"};
    for (int item = 0; item < items.size(); ++item) {
        EXPECT_EQ(sensorTypeText(item), QString::fromLatin1(commands[item])) << item;
        if (item > 0) {
            EXPECT_EQ(items[item], QStringLiteral("Type %1 Thermocouple").arg(QLatin1String(commands[item] + 3)));
        }
    }
    EXPECT_EQ(items[0], QStringLiteral("PRT"));

    const std::pair<const char*, const char*> statuses[] = {
        {"0+23.4", "Data OK"},      {"1", "Calibration Lost"}, {"2", "No A-B available"},
        {"3", "Broken Probe"},      {"4", "Command Error"},    {"5", "Low Battery"},
        {"6", "TC mVolts out of range"}, {"7", ""},            {"A", ""}, {"", ""},
    };
    for (const auto& [reply, line] : statuses) {
        EXPECT_EQ(statusLine(QString::fromLatin1(reply)), QString::fromLatin1(line)) << reply;
        EXPECT_EQ(statusOk(QString::fromLatin1(reply)), *reply == '0') << reply;
    }

    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(valueText(QStringLiteral("0+23.45")), QStringLiteral("+23,45"));
    EXPECT_EQ(valueText(QStringLiteral("0")), QString());
}

// A two-input thermometer placed from the palette on COM7, where its simulator answers.
class TwoInputThermometerTest : public StartedProgramTest {
protected:
    void placeThermometer(const QString& device)
    {
        ASSERT_TRUE(sim.isOpen());
        window = placeWindow<TTempmasterWindow>(device, QStringLiteral("COM7"), &sim);
        ASSERT_NE(window, nullptr);
    }

    // One tick of whichever timer runs: the next command once its interval is over,
    // else the reply reader.
    void step()
    {
        if (window->Timer1->enabled()) {
            Clock::advanceMs(window->Timer1->interval());
            window->Timer1Timer();
            ++commandsSent;
        } else if (window->Timer3->enabled()) {
            waitForInstrumentAnswers(*window);
            Clock::advanceMs(100);
            window->pollTick();
        }
    }
    void runUntil(const std::function<bool()>& done, int maxSteps = 400)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
            step();
    }
    // Until the cycle has sent `count` more commands and handled the reply to the last.
    void runCommands(int count)
    {
        const int target = commandsSent + count;
        runUntil([&] { return commandsSent >= target && window->Timer1->enabled(); });
    }
    // A restart that gave up on an answer sends nothing until that answer can no longer come.
    void passLateAnswerWait()
    {
        Clock::advanceMs(window->session().lateAnswerHoldMs());
        window->pollTick();
    }
    int passLength() const { return int(window->className() == "TLabCalPlusWindow" ? 8 : 6); }

    // The window's real timers are held while the dialog is open: on a slow machine a tick
    // would come in its event loop and send a command the test's own steps do not count.
    int chooseUnitsInDialog(int row, int unit)
    {
        const bool commandDue = window->Timer1->enabled();
        const bool replyAwaited = window->Timer3->enabled();
        window->Timer1->setEnabled(false);
        window->Timer3->setEnabled(false);
        const int openedOn = StartedProgramTest::chooseUnitsInDialog(window, row, unit);
        window->Timer1->setEnabled(commandDue);
        window->Timer3->setEnabled(replyAwaited);
        return openedOn;
    }
    void clickLogFlag(int row)
    {
        const QPoint at = window->StringGrid1->cellRect(6, row).center();
        window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    QStringList log() const { return window->Memo1->lines().toStringList(); }

    TempmasterSimulator sim;
    TTempmasterWindow* window = nullptr;
    int commandsSent = 0;
};

struct ModelCase {
    const char* device;
    const char* className;
    const char* heading;
    int intervalMs;
    const char* pass;   // one pass of the cycle, as the instrument receives it
    const char* livePrefix;
    bool setupButton;   // Button6 shows the sensor-type page
};
const ModelCase models[] = {
    {"Labfacility Tempmaster", "TTempmasterWindow", "Tempmaster Digital Thermometer", 500,
     "INPUT A\n\rUNITS C\n\rMEASURE\n\rINPUT B\n\rUNITS C\n\rMEASURE\n\r", " Tempmaster  ", false},
    {"Labcal Plus", "TLabCalPlusWindow", "Labcal Plus Digital Thermometer", 1000,
     "INPUT A\n\rSE PRT\n\rUNITS C\n\rMEASURE\n\rINPUT B\n\rSE PRT\n\rUNITS C\n\rMEASURE\n\r", " Labcal  ", true},
};

class TwoInputModelTest : public TwoInputThermometerTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    void SetUp() override
    {
        TwoInputThermometerTest::SetUp();
        placeThermometer(QString::fromLatin1(GetParam().device));
    }
};

TEST_P(TwoInputModelTest, StartRunsTheCycleOneCommandAfterEachReply)
{
    const ModelCase& m = GetParam();
    EXPECT_EQ(window->className(), QString::fromLatin1(m.className));
    EXPECT_EQ(window->Panel2->caption(), QString::fromLatin1(m.heading));
    EXPECT_EQ(window->StringGrid1->rowCount(), 2);
    EXPECT_EQ(window->StringGrid1->cells(1, 0), QStringLiteral("Value"));
    EXPECT_EQ(window->Label2->caption(), QStringLiteral("Channel"));
    EXPECT_EQ(window->Button6->isHidden(), !m.setupButton);
    EXPECT_FALSE(window->Timer1->enabled());

    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM7 Port OPEN"));
    EXPECT_EQ(window->StringGrid1->rowCount(), 3);
    EXPECT_EQ(window->StringGrid1->cells(1, 0), QString());   // the header goes with the rows
    for (int row : {1, 2}) {
        EXPECT_EQ(window->StringGrid1->cells(0, row), row == 1 ? QStringLiteral("A0") : QStringLiteral("B0"));
        EXPECT_EQ(window->StringGrid1->cells(5, row), QStringLiteral("TRUE"));
    }
    // The first command waits for the cycle timer and a moment more.
    EXPECT_FALSE(sim.waitForBytes(1, 50));
    EXPECT_EQ(window->Timer1->interval(), m.intervalMs);
    const qint64 started = Clock::monotonicMs();
    step();
    EXPECT_EQ(Clock::monotonicMs() - started, m.intervalMs + 100);
    ASSERT_TRUE(sim.waitForBytes(9));
    EXPECT_EQ(sim.receivedText(), QByteArray("INPUT A\n\r"));
    EXPECT_FALSE(window->Timer1->enabled());
    EXPECT_TRUE(window->Timer3->enabled());

    runCommands(passLength());
    EXPECT_EQ(sim.receivedText(), QByteArray(m.pass) + "INPUT A\n\r");
    // A good answer to a command that measures nothing shows only as the last reply.
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("0"));
    EXPECT_TRUE(log().contains(QStringLiteral("INPUT B")));
}

TEST_P(TwoInputModelTest, ReadingsFillTheirRowsAndReachTheDatalogger)
{
    LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    runCommands(passLength());
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+23,450"));
    EXPECT_EQ(window->StringGrid1->cells(2, 1), QStringLiteral("CEL"));
    EXPECT_FALSE(window->StringGrid1->cells(3, 1).isEmpty());
    EXPECT_FALSE(window->StringGrid1->cells(4, 1).isEmpty());
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("+24,500"));
    EXPECT_EQ(window->Label4->caption(), QStringLiteral("+23,450"));
    EXPECT_EQ(window->Label5->caption(), QStringLiteral("+24,500"));
    EXPECT_EQ(window->Label1->caption(), QStringLiteral("B"));
    EXPECT_EQ(window->Label2->caption(), QStringLiteral("1"));
    EXPECT_TRUE(log().contains(QStringLiteral("+24,500")));

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    const QString prefix = QString::fromLatin1(GetParam().livePrefix);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1") + prefix + QStringLiteral("A0 COM7"));
    EXPECT_EQ(readingFromCell(logger->DataGrid->cells(1, 1)), 23.45);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2") + prefix + QStringLiteral("B0 COM7"));
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QStringLiteral("*"));
}

TEST_P(TwoInputModelTest, ASilentInstrumentIsAskedAgainAndItsRowsShowMinus1000)
{
    window->Button1Click();
    runCommands(passLength());
    sim.setSilent(true);
    sim.clearRecords();
    runUntil([&] { return window->Timer3->enabled() && window->lastRequest() == "INPUT A\n\r"; });
    const auto heard = [&] { return waitUntil([&] { return sim.requests().contains("INPUT A"); }); };
    ASSERT_TRUE(heard());
    sim.clearRecords();
    Clock::advanceMs(9900);
    window->pollTick();
    EXPECT_TRUE(log().filter(QStringLiteral("Restarted: ")).isEmpty());
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+23.450"));

    Clock::advanceMs(200);
    window->pollTick();
    EXPECT_EQ(log().filter(QStringLiteral("Restarted: ")).size(), 1);
    for (int row : {1, 2})
        EXPECT_EQ(window->StringGrid1->cells(1, row), QStringLiteral("-1000")) << row;
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_TRUE(logger->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    EXPECT_TRUE(logger->DataGrid->cells(1, 2).startsWith(QStringLiteral("-1000")));
    // Asked again from the start of the cycle (heard, unanswered, before the instrument answers
    // again): the same question as the one given up on, so it goes out at once.
    ASSERT_TRUE(heard());
    EXPECT_EQ(sim.receivedText(), QByteArray("INPUT A\n\r"));
    EXPECT_TRUE(window->Timer3->enabled());

    // Once it answers again, the next time-out's new start brings the readings back.
    sim.setSilent(false);
    sim.clearRecords();
    Clock::advanceMs(10100);
    window->pollTick();
    runCommands(passLength());
    EXPECT_EQ(log().filter(QStringLiteral("Restarted: ")).size(), 2);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+23.450"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("+24.500"));
}

INSTANTIATE_TEST_SUITE_P(Models, TwoInputModelTest, ::testing::ValuesIn(models),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.className).substr(1);
                         });

struct UnitsCase {
    const char* device;
    int row;
    int sensorItem;   // the input's sensor type box, where the model has one
    int unit;
    const char* sent;   // the input's steps as they go out after the choice
    const char* cell;
};
const UnitsCase unitsCases[] = {
    {"Labfacility Tempmaster", 2, -1, 3, "INPUT B\n\rUNITS OHMS\n\rMEASURE\n\r", "Probe"},
    {"Labfacility Tempmaster", 1, -1, 1, "INPUT A\n\rUNITS F\n\rMEASURE\n\r", "FAH"},
    {"Labcal Plus", 1, 0, 3, "INPUT A\n\rSE PRT\n\rUNITS OHMS\n\rMEASURE\n\r", "Probe"},
    {"Labcal Plus", 1, 5, 3, "INPUT A\n\rSE K\n\rUNITS mV\n\rMEASURE\n\r", "Probe"},
    {"Labcal Plus", 2, 8, 2, "INPUT B\n\rSE N\n\rUNITS K\n\rMEASURE\n\r", "KEL"},
};

class TwoInputUnitsTest : public TwoInputThermometerTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(TwoInputUnitsTest, TheUnitsDialogSetsTheInputsUnitsCommandAndUnitsText)
{
    const UnitsCase& c = GetParam();
    placeThermometer(QString::fromLatin1(c.device));
    ComboBox* sensor = c.row == 1 ? window->ComboBox1 : window->ComboBox4;
    if (c.sensorItem >= 0)
        sensor->setItemIndex(c.sensorItem);
    window->Button1Click();
    runCommands(passLength());
    EXPECT_EQ(chooseUnitsInDialog(c.row, c.unit), 0);
    EXPECT_EQ(SelectUnitsWindow->Label1->caption(), window->caption());
    EXPECT_EQ(SelectUnitsWindow->Label2->caption(), c.row == 1 ? QStringLiteral("A0") : QStringLiteral("B0"));

    // A pass may have begun while the dialog was open: the next whole pass is within two.
    answered(sim, *window);
    const qsizetype mark = sim.receivedText().size();
    runCommands(2 * passLength());
    const QByteArray heard = sim.receivedText().mid(mark);
    EXPECT_TRUE(heard.contains(c.sent)) << heard.constData();
    EXPECT_EQ(window->StringGrid1->cells(2, c.row), QString::fromLatin1(c.cell));
    EXPECT_EQ(window->StringGrid1->cells(2, 3 - c.row), QStringLiteral("CEL"));
    // Opened again, the dialog starts from the row's units.
    EXPECT_EQ(chooseUnitsInDialog(c.row, c.unit), c.unit);
}

INSTANTIATE_TEST_SUITE_P(Choices, TwoInputUnitsTest, ::testing::ValuesIn(unitsCases));

class TempmasterWindowTest : public TwoInputThermometerTest {
protected:
    void SetUp() override
    {
        TwoInputThermometerTest::SetUp();
        placeThermometer(tempmasterName);
    }
};

TEST_F(TempmasterWindowTest, WhatAMeasurementReplyLeavesInRowA0)
{
    struct Case {
        const char* reply;   // without its CR
        const char* value;   // row A0 and Label4
        const char* lastGoodReply;
    };
    const Case cases[] = {
        {"0+23.45", "+23.45", "0+23.45"},
        {"0 1,234.5", "1234.5", "01234.5"},   // spaces and commas vanish
        {"0", "", "0"},
        // A bad status or a lone CR is no reading: the row shows -1000, not the last one.
        {"1+23.45", "-1000", "0"},
        {"", "-1000", "0"},
    };
    for (const Case& c : cases) {
        sim.setMeasureReply(QByteArray(c.reply));
        window->Button1Click();
        runCommands(3);
        EXPECT_EQ(window->StringGrid1->cells(1, 1), QString::fromLatin1(c.value)) << c.reply;
        EXPECT_EQ(window->Label4->caption(), QString::fromLatin1(c.value)) << c.reply;
        EXPECT_EQ(window->Label16->caption(), QString::fromLatin1(c.lastGoodReply)) << c.reply;
        EXPECT_EQ(window->Label2->caption(), QStringLiteral("0")) << c.reply;
        const QString collected = datalogger()->DataGrid->cells(1, 1);
        // An empty row holds no reading: the datalogger takes it as a missing one.
        const QString expected = *c.value ? QString::fromLatin1(c.value) : QStringLiteral("-1000");
        EXPECT_EQ(readingFromCell(collected), readingFromCell(expected)) << c.reply;
        // The cycle goes on whatever the reply.
        runCommands(1);
        EXPECT_EQ(window->lastRequest(), QByteArray("INPUT B\n\r")) << c.reply;
    }
}

// A lone line end on the line while a command waits for its status digit: taken for that
// answer, the real one would answer the command after it, and every measurement after that
// would take a command's "0", the rows showing nothing though the instrument answers all.
TEST_F(TempmasterWindowTest, ALoneLineEndAnswersNoCommand)
{
    struct Case {
        const char* awaited;   // the command waiting when the line end comes
        const char* noise;
    };
    const Case cases[] = {{"INPUT A\n\r", "\r"}, {"UNITS C\n\r", "\n\r"}, {"INPUT B\n\r", "\r"}};
    // One step of an instrument whose answer waits in it until the window reads again: a
    // command goes out and its answer is held; else the oldest answer held comes, then a tick.
    const auto stepAnsweringLate = [&] {
        if (window->Timer1->enabled()) {
            const int before = sim.requestsInAll();
            step();
            ASSERT_TRUE(waitUntil([&] { return sim.requestsInAll() > before && sim.heldReplyBytes(before) > 0; }));
            return;
        }
        if (const qint64 released = sim.releaseHeldBytes(-1); released > 0) {
            ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() >= released; }));
        }
        step();
    };
    for (const Case& c : cases) {
        window->Button1Click();
        runCommands(passLength());
        sim.setTemperature('A', 21.5);
        sim.setTemperature('B', 31.25);
        sim.holdReplies(true);
        for (int i = 0; i < 4 * passLength() && !(window->Timer3->enabled() && window->lastRequest() == c.awaited); ++i)
            stepAnsweringLate();
        ASSERT_EQ(window->lastRequest(), QByteArray(c.awaited));
        sim.send(c.noise);
        ASSERT_TRUE(waitUntil([&] { return window->port().bytesWaiting() > 0; }));
        Clock::advanceMs(100);
        window->pollTick();
        // Each row shows its own reading all along, the one before the change or the new one.
        for (int i = 0; i < 4 * passLength(); ++i) {
            stepAnsweringLate();
            const QString a = window->StringGrid1->cells(1, 1);
            const QString b = window->StringGrid1->cells(1, 2);
            ASSERT_TRUE(a == QStringLiteral("+23.450") || a == QStringLiteral("+21.500")) << c.awaited << " A0 " << a.toStdString();
            ASSERT_TRUE(b == QStringLiteral("+24.500") || b == QStringLiteral("+31.250")) << c.awaited << " B0 " << b.toStdString();
        }
        EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+21.500")) << c.awaited;
        EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("+31.250")) << c.awaited;
        EXPECT_EQ(readingFromCell(datalogger()->DataGrid->cells(1, 2)), 31.25) << c.awaited;
        sim.holdReplies(false);
        sim.releaseRepliesBefore(sim.requestsInAll());
        runCommands(passLength());
        sim.setTemperature('A', 23.45);
        sim.setTemperature('B', 24.5);
    }
}

TEST_F(TempmasterWindowTest, AnUnloggedRowIsStillMeasuredButNotCollected)
{
    window->Button1Click();
    runCommands(6);
    clickLogFlag(2);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QString());
    EXPECT_EQ(window->StringGrid1->cells(5, 2), QString());   // the flag text goes with the cells
    EXPECT_EQ(window->StringGrid1->cells(0, 2), QStringLiteral("B0"));

    sim.setTemperature('B', 30.0);
    sim.clearRecords();
    runCommands(6);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("+30.000"));
    ASSERT_EQ(datalogger()->liveChannelCount(), 1);
    EXPECT_TRUE(datalogger()->DataGrid->cells(0, 1).contains(QStringLiteral("A0")));

    // The flags outlive a new Start.
    window->Button1Click();
    EXPECT_EQ(window->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(window->StringGrid1->cells(5, 2), QStringLiteral("FALSE"));
}

TEST_F(TempmasterWindowTest, ALineLongerThanTheBufferIsDroppedWhole)
{
    window->Button1Click();
    runCommands(2);
    sim.setSilent(true);
    runUntil([&] { return window->Timer3->enabled(); });
    ASSERT_EQ(window->lastRequest(), QByteArray("MEASURE\n\r"));
    const auto arrive = [&](const QByteArray& bytes) {
        sim.send(bytes);
        waitUntil([&] { return window->port().bytesWaiting() >= bytes.size(); });
        window->pollTick();
    };
    arrive(QByteArray(250, '0') + "\r");
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QString());
    EXPECT_TRUE(window->Timer3->enabled());
    arrive("0+21.5\r");
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+21.5"));
    EXPECT_TRUE(window->Timer1->enabled());
}

TEST_F(TempmasterWindowTest, ClosingSendsLocalAndAPortThatCannotOpenIsReported)
{
    window->Button1Click();
    runCommands(1);
    sim.clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    window->Button5Click();
    EXPECT_TRUE(waitUntil([&] { return sim.receivedText() == "LOCAL\n\r"; }));
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Labfacility Tempmaster on COM7")), nullptr);

    placeThermometer(labcalName);
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM7"), QStringLiteral("/nonexistent/tty"));
    window->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM7 (/nonexistent/tty): no such device"});
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM7 Port Open FAILED"));
    EXPECT_FALSE(window->Timer1->enabled());
    EXPECT_EQ(window->StringGrid1->rowCount(), 2);
}

class LabcalWindowTest : public TwoInputThermometerTest {
protected:
    void SetUp() override
    {
        TwoInputThermometerTest::SetUp();
        placeThermometer(labcalName);
    }
};

TEST_F(LabcalWindowTest, EveryReplyLogsItsStatusAndABadStatusIsNoReading)
{
    window->Button6Click();
    EXPECT_EQ(window->Notebook1->activePage(), QStringLiteral("Labcal"));
    window->Button1Click();
    runCommands(4);
    EXPECT_EQ(log(), (QStringList{"INPUT A", "Data OK", "SE PRT", "Data OK", "UNITS C", "Data OK", "MEASURE",
                                  "Data OK", "+23.450"}));

    struct Case {
        const char* reply;
        const char* line;   // empty: none
    };
    const Case cases[] = {{"3", "Broken Probe"}, {"6+1.0", "TC mVolts out of range"}, {"7+1.0", ""}, {"X", ""}};
    for (const Case& c : cases) {
        sim.setMeasureReply(QByteArray(c.reply));
        window->Memo1->lines().clear();
        runCommands(8);
        const QStringList lines = log();
        const qsizetype measure = lines.lastIndexOf(QStringLiteral("MEASURE"));
        ASSERT_GE(measure, 0) << c.reply;
        EXPECT_EQ(lines.mid(measure + 1), *c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList{})
            << c.reply;
        EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("-1000")) << c.reply;
        EXPECT_EQ(window->Label4->caption(), QStringLiteral("-1000")) << c.reply;
        EXPECT_TRUE(datalogger()->DataGrid->cells(1, 2).startsWith(QStringLiteral("-1000"))) << c.reply;
    }
}

TEST_F(LabcalWindowTest, ASensorTypeChangeGoesOutWithTheNextPassAndKeepsAChosenProbeUnit)
{
    window->Button1Click();
    runCommands(8);
    window->ComboBox1->setItemIndex(5);   // "Type K Thermocouple"
    EXPECT_EQ(chooseUnitsInDialog(1, 3), 0);
    sim.clearRecords();
    runCommands(8);
    EXPECT_TRUE(sim.receivedText().startsWith("INPUT A\n\rSE K\n\rUNITS mV\n\rMEASURE\n\r"));
    EXPECT_EQ(sim.sensorOf('A'), QByteArray("K"));
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("+0.938"));   // 23.45 C in mV

    // Back to a PRT: the probe unit chosen for the thermocouple stays until chosen again.
    window->ComboBox1->setItemIndex(0);
    sim.clearRecords();
    runCommands(8);
    EXPECT_TRUE(sim.receivedText().startsWith("INPUT A\n\rSE PRT\n\rUNITS mV\n\rMEASURE\n\r"));
    // A typed type that is no item keeps the type sent last.
    window->ComboBox4->setItemIndex(1);
    runCommands(8);
    window->ComboBox4->setText(QStringLiteral("Type Q"));
    ASSERT_EQ(window->ComboBox4->itemIndex(), -1);
    sim.clearRecords();
    runCommands(8);
    EXPECT_TRUE(sim.receivedText().contains("INPUT B\n\rSE R\n\r"));
}

// From the interface file: both come back idle, with their creation defaults.
TEST_F(TempmasterWindowTest, AnInterfaceFileBringsBothBackIdle)
{
    TempmasterSimulator second;
    // Created while the frame shows tips, it has none of its own.
    instrumentWindowHost().tipsShown = [] { return true; };
    EXPECT_EQ(placeWindow<TTempmasterWindow>(labcalName, QStringLiteral("COM8"), &second)->balloonTips(), nullptr);
    window->Button1Click();
    runCommands(6);
    chooseUnitsInDialog(1, 1);
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("thermometers.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString& caption : {QStringLiteral("Labfacility Tempmaster on COM7"), QStringLiteral("Labcal Plus on COM8")}) {
        auto* loaded = dynamic_cast<TTempmasterWindow*>(MainForm->findChildByCaption(caption));
        ASSERT_NE(loaded, nullptr) << caption.toStdString();
        EXPECT_FALSE(loaded->port().isOpen());
        EXPECT_FALSE(loaded->Timer1->enabled());
        EXPECT_EQ(loaded->UnitTextA, QStringLiteral("CEL"));
        EXPECT_TRUE(loaded->RadioButton3->checked());
    }
    window = dynamic_cast<TTempmasterWindow*>(MainForm->findChildByCaption(QStringLiteral("Labfacility Tempmaster on COM7")));
    sim.clearRecords();
    window->Button1Click();
    runCommands(3);
    EXPECT_EQ(sim.receivedText(), QByteArray("INPUT A\n\rUNITS C\n\rMEASURE\n\r"));
}

}
