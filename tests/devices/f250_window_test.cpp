#include "devices/readouts/f250_protocol.h"
#include "devices/readouts/f250_window.h"
#include "app/main_form.h"
#include "forms/forms.h"
#include "interface/device_names.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/port_names.h"
#include "sim/rform_simulators.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"
#include "locale_guard.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace F250Protocol;

TEST(F250ProtocolTest, AReadingLineGivesInputChannelValueAndUnit)
{
    LocaleGuard comma(QLatin1Char(','));
    struct Case {
        const char* reply;
        const char* input;
        const char* channel;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        {"A+12.345C03", "A", "03", "+12,345", "CEL"},
        {"B-1.5F07", "B", "07", "-1,5", "FAR"},
        {"A+273.15K0:", "A", "10", "+273,15", "KEL"},
        {"B+100.1R0?", "B", "15", "+100,1", "OHM"},
        {"A+1.2E+3C01", "A", "01", "-1000", "CEL"},   // a value with "E"
        {"AERRE05", "A", "05", "-1000", "Error"},     // an error: "E" value, "E" unit
        {"A+1.0X00", "A", "00", "+1,0", "X"},
    };
    for (const Case& c : cases) {
        const Reading r = parseReply(QString::fromLatin1(c.reply));
        EXPECT_EQ(r.input, QString::fromLatin1(c.input)) << c.reply;
        EXPECT_EQ(r.channel, QString::fromLatin1(c.channel)) << c.reply;
        EXPECT_EQ(r.value, QString::fromLatin1(c.value)) << c.reply;
        EXPECT_EQ(r.unitText, QString::fromLatin1(c.unit)) << c.reply;
    }
    for (const char* shortReply : {"", "A", "A1"})
        parseReply(QString::fromLatin1(shortReply));
}

TEST(F250ProtocolTest, EachConfigurationListsItsSwitchCommandsAndUnits)
{
    auto commands = [](const std::vector<Channel>& list) {
        QStringList texts;
        for (const Channel& c : list)
            texts << c.switchCommand + (c.logged ? QStringLiteral("*") : QString());
        return texts;
    };
    EXPECT_EQ(commands(channelList(Configuration::Single, 16, 16)), (QStringList{"SA00*", "SB00*"}));
    EXPECT_EQ(commands(channelList(Configuration::BoxOnA, 8, 16)),
              (QStringList{"SA00*", "SA01", "SA02", "SA03", "SA04", "SA05", "SA06", "SA07", "SB00*"}));
    const std::vector<Channel> onB = channelList(Configuration::BoxOnB, 8, 16);
    ASSERT_EQ(onB.size(), 17u);
    EXPECT_EQ(commands(onB).mid(0, 3), (QStringList{"SA00*", "SB00*", "SB01"}));
    EXPECT_EQ(onB.back().name(), QStringLiteral("B15"));
    const std::vector<Channel> both = channelList(Configuration::BoxesOnAAndB, 16, 8);
    ASSERT_EQ(both.size(), 24u);
    EXPECT_EQ(both[15].switchCommand, QStringLiteral("SA15"));
    EXPECT_EQ(both[16].switchCommand, QStringLiteral("SB00"));
    EXPECT_TRUE(both[16].logged);
    EXPECT_EQ(both[0].unitCode, 0);
    EXPECT_EQ(both[16].unitCode, 3);
    const std::pair<int, const char*> units[] = {{0, "U0"}, {1, "U2"}, {2, "U1"}, {3, "U3"}, {-1, ""}, {7, ""}};
    for (const auto& [code, command] : units)
        EXPECT_EQ(unitCommand(code), QString::fromLatin1(command)) << code;
}

// The F250 as a user places it: dropped from the palette on a port, boxes dropped on
// its channel nodes.
class F250Test : public StartedProgramTest {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sim.reset();
    }

    void drop(const QString& name, TreeNode* target)
    {
        TInterfaceWindow* tree = selector();
        Image* icon = tree->paletteIcon(name);
        ASSERT_NE(icon, nullptr) << name.toStdString();
        tree->PaletteIconStartDrag(icon);
        tree->TreeView1->scrollToItem(target);
        const QRect row = tree->TreeView1->visualItemRect(target);
        const QPoint at(row.left() + tree->TreeView1->iconSize().width() + 6, row.center().y());
        tree->TreeView1->onDragDrop(icon, name, at.x(), at.y());
    }
    TreeNode* portNode(const QString& port)
    {
        TInterfaceWindow* tree = selector();
        for (int i = 0; i < tree->root()->count(); ++i)
            if (tree->root()->item(i)->text() == port)
                return tree->root()->item(i);
        return tree->addNode(tree->root(), port);
    }
    // Drops an F250 on COM5, talking to a fresh simulator.
    void placeF250()
    {
        sim = std::make_unique<F250Simulator>();
        mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());
        TreeNode* port = portNode(QStringLiteral("COM5"));
        drop(DeviceNames[DeviceNameIndex::F250], port);
        window = dynamic_cast<TF250Window*>(
            MainForm->findChildByCaption(QStringLiteral("ASL F250 Precision Thermometer on COM5")));
        ASSERT_NE(window, nullptr);
        f250Node = port->item(port->count() - 1);
    }
    // What the window wrote, once the simulator has heard it all.
    QByteArray wire()
    {
        answered(*sim, *window);
        return sim->receivedText();
    }
    // One reader tick once the instrument has answered what it was asked; the program
    // time the tick's own waits took.
    qint64 tick()
    {
        answered(*sim, *window);
        Clock::advanceMs(200);
        const qint64 before = Clock::monotonicMs();
        window->F250TimerTimer();
        return Clock::monotonicMs() - before;
    }
    bool tickUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 20 && !done(); ++i)
            tick();
        return done();
    }
    void start()
    {
        window->Button1Click();
        ASSERT_TRUE(tickUntil([&] { return !window->Label19->caption().isEmpty(); }));
        answered(*sim, *window);
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }
    static QStringList logLinesOf(InstrumentWindow* w) { return w->logMemo->lines().toStringList(); }
    void clickFlag(int row)
    {
        const QPoint at = window->StringGrid1->cellRect(5, row).center();
        window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }

    std::unique_ptr<F250Simulator> sim;
    TF250Window* window = nullptr;
    TreeNode* f250Node = nullptr;
};

TEST_F(F250Test, AloneItAlternatesItsInputsEachAfterTheUnitOfTheInputMeasuredLast)
{
    placeF250();
    ASSERT_EQ(f250Node->count(), 2);
    EXPECT_TRUE(window->RadioButton17->checked());
    EXPECT_EQ(cell(0, 1), QStringLiteral("A00"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("B00"));
    EXPECT_EQ(window->StringGrid1->rowCount(), 3);
    start();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{19200, 8, 'N', 2}));
    EXPECT_TRUE(window->port().rtsRaised());
    EXPECT_EQ(window->Label19->caption(), QString::fromLatin1(F250Instrument::identification));
    EXPECT_EQ(window->Panel2->caption(), QStringLiteral("F250 Precision Thermometer - Interface"));
    ASSERT_TRUE(tickUntil([&] { return !cell(1, 2).isEmpty(); }));
    tickUntil([&] { return wire().count("MI\r\n") == 2; });
    EXPECT_EQ(wire(), QByteArray("M@\r\nQ_\r\nMI\r\nU0\r\nMJ\r\nU3\r\nMI\r\n"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20.000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("CEL"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("+30.000"));
    EXPECT_EQ(window->Label18->caption(), QStringLiteral("2"));
    EXPECT_EQ(window->Label200->caption(), QStringLiteral("B"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 F250  A00 COM5"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 30);
    EXPECT_EQ(logger->DataGrid->cells(5, 2), QStringLiteral("*"));

    // Only B flagged: "MJ" alone; the other line setting is taken at the next Start,
    // which always starts again.
    clickFlag(1);
    sim->clearRecords();
    tickUntil([&] { return wire().count("MJ\r\n") == 2; });
    EXPECT_EQ(wire(), QByteArray("MJ\r\nMJ\r\n"));
    window->RadioButton6->setChecked(true);
    sim->clearRecords();
    start();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    // Once the answer still on its way at Start has come.
    EXPECT_TRUE(tickUntil([&] { return wire().startsWith("M@\r\nQ_\r\n"); }));
}

TEST_F(F250Test, ABoxOnInputACyclesItsLoggedChannelsWithTheirUnitsInputsAndSwitches)
{
    placeF250();
    drop(DeviceNames[DeviceNameIndex::SB250Eight], f250Node->item(0));
    sim->change([](F250Instrument& m) { m.boxA = 8; });
    EXPECT_EQ(f250Node->item(0)->text(), QStringLiteral("Channel A"));
    EXPECT_TRUE(window->RadioButton18->checked());
    EXPECT_EQ(window->Label23->caption(), QStringLiteral("SB250-8"));
    ASSERT_EQ(window->StringGrid1->rowCount(), 10);
    EXPECT_EQ(cell(0, 8), QStringLiteral("A07"));
    EXPECT_EQ(cell(0, 9), QStringLiteral("B00"));
    EXPECT_EQ(cell(5, 2), QStringLiteral("FALSE"));
    start();

    // After "A00": the unit of "B00" (ohms), its side's measurement, the input of the
    // entry's box and the switch, 100, 100 and 50 ms apart. After "B00" the cycle wraps.
    sim->clearRecords();
    EXPECT_EQ(tick(), 250);
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20.000"));
    EXPECT_EQ(wire(), QByteArray("U3\r\nMI\r\nMJSB00\n"));
    sim->clearRecords();
    EXPECT_EQ(tick(), 250);
    EXPECT_EQ(cell(1, 9), QStringLiteral("+30.000"));
    EXPECT_EQ(window->Label18->caption(), QStringLiteral("9"));
    EXPECT_EQ(wire(), QByteArray("U0\r\nMI\r\nMISA00\n"));
    EXPECT_EQ(logLinesOf(window).filter(QRegularExpression(QStringLiteral("^S[AB]00$"))).size(), 2);

    // A reading is filed under the row its input and box channel name.
    sim->change([](F250Instrument& m) { m.line = "A+12.345C03\r\n"; });
    ASSERT_TRUE(tickUntil([&] { return !cell(1, 4).isEmpty(); }));
    EXPECT_EQ(cell(1, 4), QStringLiteral("+12.345"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("CEL"));
    EXPECT_EQ(window->Label18->caption(), QStringLiteral("4"));
    // One that names no row fills none; the cycle goes on.
    sim->change([](F250Instrument& m) { m.line = "B+1.0C07\r\n"; });
    ASSERT_TRUE(tickUntil([&] { return window->Label196->caption() == QStringLiteral("07"); }));
    EXPECT_EQ(window->Label18->caption(), QStringLiteral("4"));
    wire();
    sim->clearRecords();
    tick();
    EXPECT_FALSE(wire().isEmpty());

    // "A00" unlogged is still measured at every wrap, shown but not collected.
    sim->change([](F250Instrument& m) { m.line.clear(); });
    clickFlag(1);
    EXPECT_EQ(cell(1, 1), QString());
    wire();
    sim->clearRecords();
    ASSERT_TRUE(tickUntil([&] { return wire().count("SA00\n") == 2; }));
    // Only the logged channels and the wrap are switched to.
    EXPECT_EQ(wire().count("SA00\n") + wire().count("SB00\n"), wire().count('S'));
    ASSERT_TRUE(tickUntil([&] { return !cell(1, 1).isEmpty(); }));
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 1);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 F250  B00 COM5"));

    // Silence: after 10 s the entry asked reads -1000 (the unlogged "A00" shows nothing)
    // and the cycle goes on.
    tickUntil([&] { return wire().endsWith("SB00\n"); });
    sim->setSilent(true);
    tick();
    wire();
    sim->clearRecords();
    Clock::advanceMs(10000);
    tick();
    // Once the answer given up on can no longer come, the next logged entry: an entry
    // whose box died is never asked for good.
    Clock::advanceMs(window->session().lateAnswerHoldMs());
    tick();
    EXPECT_EQ(wire(), QByteArray("U3\r\nMI\r\nMJSB00\n"));
    EXPECT_FALSE(logLinesOf(window).filter(QRegularExpression(QStringLiteral("^Restarted: \\d"))).isEmpty());
    EXPECT_EQ(cell(1, 9), QStringLiteral("+30.000"));
    Clock::advanceMs(10000);
    tick();
    EXPECT_EQ(cell(1, 9), QStringLiteral("-1000"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 1).toDouble(), -1000);
}

TEST_F(F250Test, AcknowledgedUnitAndSwitchCommandsAreNeverTakenForMeasurements)
{
    // Alone: both inputs read in turn, B00 never written empty.
    placeF250();
    sim->setAcknowledgement("OK\r\n");
    start();
    ASSERT_TRUE(tickUntil([&] { return wire().count("MI\r\n") >= 3; }));
    EXPECT_EQ(cell(1, 1), QStringLiteral("+20.000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("+30.000"));
    sim->change([](F250Instrument& m) { m.values["A0"] = "+21.000"; m.values["B0"] = "+31.000"; });
    ASSERT_TRUE(tickUntil([&] { return cell(1, 1) == QStringLiteral("+21.000") && cell(1, 2) == QStringLiteral("+31.000"); }));

    // With a box on input A: each logged entry read, B00 too.
    drop(DeviceNames[DeviceNameIndex::SB250Eight], f250Node->item(0));
    sim->change([](F250Instrument& m) { m.boxA = 8; m.values.clear(); });
    clickFlag(3);
    start();
    ASSERT_TRUE(tickUntil([&] { return !cell(1, 3).isEmpty() && !cell(1, 9).isEmpty(); }));
    EXPECT_EQ(cell(1, 3), QStringLiteral("+20.200"));
    EXPECT_EQ(cell(1, 9), QStringLiteral("+30.000"));
}

TEST_F(F250Test, ARestartAfterABoxDiedGoesOnWithTheNextLoggedEntry)
{
    placeF250();
    drop(DeviceNames[DeviceNameIndex::SB250Eight], f250Node->item(0));
    sim->change([](F250Instrument& m) { m.boxA = 8; });
    start();
    ASSERT_TRUE(tickUntil([&] { return !cell(1, 9).isEmpty(); }));
    // The box on A dies: the F250 says nothing more on that input.
    sim->change([](F250Instrument& m) { m.deadInput = 'A'; });
    const auto restarts = [&] { return logLinesOf(window).filter(QStringLiteral("Restarted: ")).size(); };
    for (int i = 0; i < 3 && restarts() == 0; ++i) {
        tickUntil([&] { return false; });
        Clock::advanceMs(10000);
        tick();
    }
    ASSERT_GE(restarts(), 1);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    // The entry on input B is still read, between the restarts the dead entry costs.
    sim->change([](F250Instrument& m) { m.values["B0"] = "+31.000"; });
    bool read = false;
    for (int silence = 0; silence < 3 && !read; ++silence) {
        read = tickUntil([&] { return cell(1, 9) == QStringLiteral("+31.000"); });
        Clock::advanceMs(10000);
        tick();
    }
    EXPECT_TRUE(read);
}



// A box input that dies: the entries behind it fall silent, the others still answer.
struct SilentInputCase {
    const char* name;
    bool sixteenOnA;
    bool boxOnB;
    char deadInput;
    int silentRow;
    std::vector<std::pair<int, const char*>> liveRows;   // row and the reading it keeps
    std::vector<int> flagged;                            // rows the user flags besides the defaults
};

const SilentInputCase silentInputCases[] = {
    {"BoxOnADies", false, false, 'A', 1, {{9, "+30.000"}}, {}},
    {"BoxOnBDies", true, true, 'B', 17, {{1, "+20.000"}, {13, "+21.200"}}, {13}},
};

class F250SilentInputTest : public F250Test, public ::testing::WithParamInterface<SilentInputCase> {};

// Every time-out of the dead entry shows that entry missing; the entries still answering
// keep their readings, in the grid and in the datalogger.
TEST_P(F250SilentInputTest, OnlyTheSilentEntryGoesMissing)
{
    const SilentInputCase& c = GetParam();
    placeF250();
    drop(DeviceNames[c.sixteenOnA ? DeviceNameIndex::SB250Sixteen : DeviceNameIndex::SB250Eight], f250Node->item(0));
    if (c.boxOnB)
        drop(DeviceNames[DeviceNameIndex::SB250Eight], f250Node->item(1));
    sim->change([&](F250Instrument& m) {
        m.boxA = c.sixteenOnA ? 16 : 8;
        m.boxB = c.boxOnB ? 8 : 0;
    });
    for (int row : c.flagged)
        clickFlag(row);
    start();
    const auto liveRowsRead = [&] {
        return std::all_of(c.liveRows.begin(), c.liveRows.end(),
                           [&](const auto& live) { return cell(1, live.first) == QLatin1String(live.second); });
    };
    ASSERT_TRUE(tickUntil([&] { return !cell(1, c.silentRow).isEmpty() && liveRowsRead(); }));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    const auto loggedValue = [&](int row) {
        const QString name = QStringLiteral(" F250  ") + cell(0, row) + QStringLiteral(" COM5");
        for (int r = 1; r < logger->DataGrid->rowCount(); ++r)
            if (logger->DataGrid->cells(0, r).endsWith(name))
                return logger->DataGrid->cells(1, r);
        return QStringLiteral("no such row");
    };

    sim->change([&](F250Instrument& m) { m.deadInput = c.deadInput; });
    for (int silence = 1; silence <= 3; ++silence) {
        SCOPED_TRACE(silence);
        // The live entries are read meanwhile; then the cycle waits on the dead one.
        tickUntil([] { return false; });
        Clock::advanceMs(10000);
        tick();
        const QString restart = QStringLiteral("Restarted: ") + timeText(Clock::now());
        ASSERT_TRUE(logLinesOf(window).contains(restart));
        EXPECT_EQ(cell(1, c.silentRow), QStringLiteral("-1000"));
        EXPECT_DOUBLE_EQ(loggedValue(c.silentRow).toDouble(), -1000);
        for (const auto& [row, reading] : c.liveRows) {
            EXPECT_EQ(cell(1, row), QLatin1String(reading)) << row;
            EXPECT_DOUBLE_EQ(loggedValue(row).toDouble(), QByteArray(reading).toDouble()) << row;
        }
        // The dead entry's answer may only be late: nothing else is asked until it can no
        // longer come.
        Clock::advanceMs(window->session().lateAnswerHoldMs());
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, F250SilentInputTest, ::testing::ValuesIn(silentInputCases),
                         [](const ::testing::TestParamInfo<SilentInputCase>& info) { return std::string(info.param.name); });
}
