/*
 * Tests the Martel 3001 at two levels: the protocol functions on plain values, and the whole
 * window against a simulator on COM8. In the window, Timer3 sends the commands of a chain one tick
 * at a time, Timer1 polls for the answers, and Timer4 is enabled once a reading has been stored.
 * The tests advance these timers through a stepper, which lets the simulator answer before each
 * tick, and mostly run until a condition holds. A settling read goes before each real reading and
 * its answer is dropped, so the number and order of requests matter as much as the values in the
 * grid.
 */
#include "app/main_form.h"
#include "devices/common/engine/session_policies.h"
#include "devices/common/engine/exchange_policy.h"
#include "devices/switchbox/martel3001_protocol.h"
#include "devices/switchbox/martel3001_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "services/frame_state.h"
#include "sim/martel3001_simulator.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"
#include "support/wait_until.h"
#include "timer_stepper.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace Martel3001Protocol;

// Reduces each tick to its commands and the wait after it, so that chains compare as plain lists.
// A tick whose answer is the reading gets -1 in place of a wait.
std::vector<std::pair<QStringList, int>> ticksOf(const std::vector<ChainTick>& ticks)
{
    std::vector<std::pair<QStringList, int>> result;
    for (const ChainTick& t : ticks)
        result.push_back({t.commands, t.reads ? -1 : t.nextMs});
    return result;
}

TEST(Martel3001ProtocolTest, CommandChainsWithTheirWaits)
{
    using Ticks = std::vector<std::pair<QStringList, int>>;
    const ChainChoices rtd{.rtdType = "PT385_100"};
    // Three settings, a settling VAL? and the VAL? that is read. The long waits are the 2000 ms
    // after the last setting and the 4000 ms after the settling read.
    EXPECT_EQ(ticksOf(chain(Input::Rtd, rtd)),
              (Ticks{{{"TSENS_TYPE RTD"}, 100}, {{"RTD_MEAS"}, 100}, {{"RTD_TYPE PT385_100"}, 2000},
                     {{"VAL?"}, 4000}, {{"VAL?"}, -1}}));
    // With short waits both of those become 1000 ms. No type is given here, so the chain falls
    // back to OHMS_LOW.
    EXPECT_EQ(ticksOf(chain(Input::Rtd, {.longWaits = false}))[2], (std::pair<QStringList, int>{{"RTD_TYPE OHMS_LOW"}, 1000}));
    EXPECT_EQ(ticksOf(chain(Input::Rtd, {.longWaits = false}))[3].second, 1000);
    // The thermocouple chain has one setting more. With nothing chosen it uses type Z and the
    // internal cold junction.
    EXPECT_EQ(ticksOf(chain(Input::Thermocouple, {})),
              (Ticks{{{"TSENS_TYPE TC"}, 100}, {{"TC_MEAS CEL"}, 100}, {{"TC_TYPE Z"}, 100},
                     {{"TC_REF INT"}, 2000}, {{"VAL?"}, 4000}, {{"VAL?"}, -1}}));
    const auto external = ticksOf(chain(Input::Thermocouple, {.thermocoupleType = "K", .externalColdJunction = true,
                                                              .longWaits = false}));
    EXPECT_EQ(external[2], (std::pair<QStringList, int>{{"TC_TYPE K"}, 100}));
    // An external cold junction puts its two commands into one tick, so the chain keeps its length
    // and the settling read stays at index 4.
    EXPECT_EQ(external[3], (std::pair<QStringList, int>{{"TC_REF EXT", "CJC_REF_TEMP 22.123"}, 1000}));
    EXPECT_EQ(external[4].second, 1000);
    EXPECT_EQ(isolatedCommand(QStringLiteral("DCI")), QStringLiteral("ISO_MEAS DCI"));
}

TEST(Martel3001ProtocolTest, TheFourFieldsOfAReading)
{
    struct Case {
        const char* reply;
        const char* fields[4];
    };
    // In "1.5,V,2.5" the rest after the unit is "2.5": with no comma the third field is empty, one
    // character is dropped, and ".5" is left for the last field. "abc" loses one letter for each
    // of the first three fields and so ends with nothing for the fourth.
    const Case cases[] = {
        {"5.0001,V,21.5,CEL", {"5.0001", "V", "21.5", "CEL"}},
        // A stray byte the line put in front is no part of the first field.
        {"\xFF\xFF" "5.0001,V,21.5,CEL", {"5.0001", "V", "21.5", "CEL"}},
        {"-0.002,MA,1.234,MV", {"-0.002", "MA", "1.234", "MV"}},
        {"1,V,2,C,extra", {"1", "V", "2", "C,extra"}},
        // A missing comma empties its field and drops the next character.
        {"1.5,V,2.5", {"1.5", "V", "", ".5"}},
        {"abc", {"", "", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const Reading r = parseReading(QString::fromLatin1(c.reply));
        EXPECT_EQ((QStringList{r.isolatedValue, r.isolatedUnit, r.value, r.unit}),
                  (QStringList{c.fields[0], c.fields[1], c.fields[2], c.fields[3]}))
            << c.reply;
    }
    // The decimal separator is now the same character as the field separator, so the numbers can
    // be converted only after the split: done before it, 5,0001 would fall into two fields. The
    // units are not affected. The guard puts the old formats back when the test ends, also after a
    // failure.
    LocaleGuard comma(QLatin1Char(','));
    const Reading r = parseReading(QStringLiteral("5.0001,V,21.5,CEL"));
    EXPECT_EQ(r.isolatedValue, QStringLiteral("5,0001"));
    EXPECT_EQ(r.value, QStringLiteral("21,5"));
}

TEST(Martel3001ProtocolTest, AReadingIsFourFieldsWithTwoNumbersWhateverStrayByteIsInFront)
{
    // Stricter than parsing, which gives four fields for whatever text it gets. Here the first and
    // third fields must be numbers, so "OVER" in the third place is refused although all four
    // fields are there, and so is "VAL?", the question itself.
    const struct {
        const char* reply;
        bool reading;
    } cases[] = {
        {"5.0001,V,22.000,OHM", true},
        {"\xFF" "5.0001,V,22.000,OHM", true},
        {"\xFF\xFF", false},
        {"#?~noise", false},
        {"VAL?", false},
        {"M3-0001", false},
        {"5.0001,V,OVER,OHM", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isReading(QString::fromLatin1(c.reply)), c.reading) << c.reply;
}

TEST(Martel3001ProtocolTest, RowsWithAndWithoutABox)
{
    struct Case {
        BoxKind box;
        bool slave;
        bool isolated;
        // With a box there are 8 channel rows, or 16 with its slave, and two more rows beside
        // them: 10 and 18.
        int count;
        QStringList firstAndLast;   // rows 0, 1, the one before the last, the last
        // The rows forcedRows must return, in this order: the first, the last and, with a PRT box,
        // the TC row before the last. For ten rows that is {0, 9, 8}.
        std::vector<int> forced;
    };
    const Case cases[] = {
        {BoxKind::None, false, false, 3, {"PRT", "TC", "TC", "ISO IN"}, {0, 2}},
        {BoxKind::Prt, false, false, 10, {"PRT 1", "PRT 2", "TC", "PRT Chan"}, {0, 9, 8}},
        {BoxKind::Prt, true, true, 18, {"ISO PSB 1", "ISO PSB 2", "TC", "PRT Chan"}, {0, 17, 16}},
        {BoxKind::Thermocouple, false, false, 10, {"PRT", "TC 1", "TC 8", "ISO IN"}, {0, 9}},
        {BoxKind::Thermocouple, true, true, 18, {"PRT", "ISO TSB 1", "ISO TSB 16", "TC Chan"}, {0, 17}},
    };
    for (const Case& c : cases) {
        const RowLayout layout = rowLayout(c.box, c.slave, c.isolated);
        const int n = int(layout.names.size());
        // Stops the test on a wrong count, because the indexes below would run out of a list that
        // is too short.
        ASSERT_EQ(n, c.count) << c.firstAndLast.join(',').toStdString();
        // Without a box there are three rows, so index 1 and index n - 2 are the same row and "TC"
        // is expected twice.
        EXPECT_EQ((QStringList{layout.names[0], layout.names[1], layout.names[n - 2], layout.names[n - 1]}),
                  c.firstAndLast);
        EXPECT_EQ(layout.lastRow, n - 1);
        EXPECT_EQ(forcedRows(layout), c.forced) << c.firstAndLast.join(',').toStdString();
    }
}

// The rows measured from row 0 on, with the box channel of each, for `count` readings.
std::vector<std::pair<int, int>> measuringOrder(const RowLayout& layout, const std::vector<int>& deselected, int count)
{
    // nextPosition learns the selection only through this function, so rows can be deselected here
    // without a window.
    const auto selected = [&](int row) {
        return std::find(deselected.begin(), deselected.end(), row) == deselected.end();
    };
    std::vector<std::pair<int, int>> order;
    Position p;
    // Each position is recorded before the step to the next, so the start is the first entry. Ten
    // readings of a nine-row cycle therefore end on row 0 again.
    for (int i = 0; i < count; ++i) {
        order.push_back({p.row, boxChannel(p)});
        p = nextPosition(layout, p, selected);
    }
    return order;
}

TEST(Martel3001ProtocolTest, MeasuringOrdersWithTheBoxPositions)
{
    using Order = std::vector<std::pair<int, int>>;
    // A PRT box: PRT 1 to PRT 8 on channels 1 to 8, then "TC" with the box left on 8.
    EXPECT_EQ(measuringOrder(rowLayout(BoxKind::Prt, false, false), {}, 10),
              (Order{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 8}, {0, 1}}));
    // A thermocouple box with its slave: "PRT" on channel 1, TC 1 to TC 16 on 1 to 16.
    Order slave{{0, 1}};
    // In a thermocouple box row k is TC k on channel k. In a PRT box row 0 is already channel 1,
    // so row k is on channel k + 1.
    for (int k = 1; k <= 16; ++k)
        slave.push_back({k, k});
    // The eighteenth reading is back on row 0. Row 17, the last, is not visited, because its
    // isolated value comes with every reply.
    slave.push_back({0, 1});
    EXPECT_EQ(measuringOrder(rowLayout(BoxKind::Thermocouple, true, false), {}, 18), slave);
    // TC 1 deselected: the thermocouple phase starts at TC 2 on channel 2.
    const Order skipping = measuringOrder(rowLayout(BoxKind::Thermocouple, false, false), {1}, 3);
    EXPECT_EQ(skipping, (Order{{0, 1}, {2, 2}, {3, 3}}));
    // Before any selection click only rows 0 and 1 are selected.
    std::vector<int> unselected;
    for (int row = 2; row < 10; ++row)
        unselected.push_back(row);
    EXPECT_EQ(measuringOrder(rowLayout(BoxKind::Thermocouple, false, false), unselected, 3),
              (Order{{0, 1}, {1, 1}, {0, 1}}));
    // No thermocouple row selected: back to row 0 on the RTD input.
    EXPECT_EQ(measuringOrder(rowLayout(BoxKind::Prt, false, false), {2, 3, 4, 5, 6, 7, 8}, 3),
              (Order{{0, 1}, {1, 2}, {0, 1}}));

    // The two flags say which inputs are in use. With both, the inputs alternate; with one, that
    // one comes next whatever the current one is; with neither, the choice falls back to the RTD
    // input.
    struct Next {
        Input current;
        bool rtd, tc;
        Input next;
    };
    const Next inputs[] = {
        {Input::Rtd, true, true, Input::Thermocouple}, {Input::Thermocouple, true, true, Input::Rtd},
        {Input::Thermocouple, true, false, Input::Rtd}, {Input::Rtd, false, true, Input::Thermocouple},
        {Input::Thermocouple, false, false, Input::Rtd},
    };
    for (const Next& n : inputs)
        EXPECT_EQ(nextInputWithoutBox(n.current, n.rtd, n.tc), n.next);
}

// A Martel 3001 placed from the palette on COM8, where its simulator answers.
class Martel3001WindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        martel = placeWindow<TMartel3001Window>(QStringLiteral("Martel 3001"), QStringLiteral("COM8"), &sim);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use martel
        // without checking it.
        ASSERT_NE(martel, nullptr);
        // The program's waits give the instrument the time to take and answer what it was sent.
        answerDuringWaits(sim, martel);
        // Pairs each timer with the code that its tick runs. Timer3 and Timer4 also wait until the
        // simulator has heard what was sent before, on top of the wait for answers that comes
        // before every tick. The callbacks look up martel when they run, but the timers are those
        // of the window placed here.
        stepper = std::make_unique<TimerStepper>(
            martel, std::vector<std::pair<Timer*, std::function<void()>>>{
                        {martel->Timer1, [this] { martel->pollTick(); }},
                        {martel->Timer3, [this] { waitUntilHeard(sim); martel->Timer3Timer(); }},
                        {martel->Timer4, [this] { waitUntilHeard(sim); martel->Timer4Timer(); }}});
        // Each tick first lets the instrument answer what it was sent.
        stepper->beforeFiring = [this] { answered(sim, *martel); };
    }
    // Gives up after maxMs and returns false. A condition that is never true makes it a way to let
    // that much time pass.
    bool runUntil(const std::function<bool()>& done, int maxMs = 60000) { return stepper->runUntil(done, maxMs); }

    // Declared before the stepper and so destroyed after it, because the stepper's callbacks use
    // the simulator.
    Martel3001Simulator sim;
    TMartel3001Window* martel = nullptr;
    std::unique_ptr<TimerStepper> stepper;
};

TEST_F(Martel3001WindowTest, StartIdentifiesThenRunsTheRtdChainWithItsTimings)
{
    EXPECT_EQ(martel->Panel2->caption(), QStringLiteral("Martel 3001 Calibrator"));
    EXPECT_EQ(martel->ComboBox1->text(), QStringLiteral("OHMS_LOW"));
    // This first choice is the one sent as TC_TYPE Z, not as a thermocouple letter.
    EXPECT_EQ(martel->ComboBox4->text(), QStringLiteral("Thermocouple mV"));
    EXPECT_FALSE(martel->Timer1->enabled());
    martel->Button1Click();
    EXPECT_EQ(martel->Label11->caption(), QStringLiteral("COM8 Port OPEN"));
    EXPECT_EQ(*martel->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_EQ(martel->ChannelNames, (QStringList{"PRT", "TC", "ISO IN"}));
    ASSERT_TRUE(sim.waitForRequests(1, 3000));
    EXPECT_EQ(sim.receivedText(), QByteArray("*IDN?\n"));
    // Timer3 is enabled once the identity has been taken and ISO_MEAS has been sent, so this is
    // the moment just before the chain's first command.
    ASSERT_TRUE(runUntil([&] { return martel->Timer3->enabled(); }));
    EXPECT_EQ(martel->Label16->caption(), QStringLiteral("MARTEL,3001,2841057,1.10"));
    EXPECT_EQ(martel->Memo1->lines().toStringList().mid(0, 3),
              (QStringList{"*IDN?", "MARTEL,3001,2841057,1.10", "ISO_MEAS DC10V"}));
    // One command per tick; the wait to the next tick is the chain's.
    std::vector<int> waits;
    // The handler is called directly, without the stepper, so the waits are read from the timer
    // and not sat through. The ticks send TSENS_TYPE, RTD_MEAS, RTD_TYPE and the settling VAL?,
    // and set 100, 100, 2000 and 4000.
    for (int tick = 0; tick < 4; ++tick) {
        // Nothing has been collected at tick 0, so the first interval is compared with 100 and not
        // with the last entry of an empty list.
        EXPECT_EQ(martel->Timer3->interval(), tick == 0 ? 100 : waits.back());
        martel->Timer3Timer();
        waits.push_back(martel->Timer3->interval());
    }
    EXPECT_EQ(waits, (std::vector<int>{100, 100, 2000, 4000}));
    ASSERT_TRUE(sim.waitForRequests(6, 3000));   // the settling read's answer waits in the port
    // The reading is due, but not asked before the settling read's answer has come: that
    // answer is never taken for the reading's.
    martel->Timer3Timer();
    // The fifth tick only hands over from Timer3 to Timer1. The seventh request staying away for
    // 100 ms shows that it sent nothing.
    EXPECT_FALSE(martel->Timer3->enabled());
    EXPECT_TRUE(martel->Timer1->enabled());
    EXPECT_FALSE(sim.waitForRequests(7, 100));
    EXPECT_TRUE(martel->StringGrid1->cells(1, 1).isEmpty());
    // Polling takes the settling answer first and only then sends the VAL? of the reading, which
    // is the seventh request.
    ASSERT_TRUE(runUntil([&] { return sim.requestCount() == 7; }));
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"*IDN?", "ISO_MEAS DC10V", "TSENS_TYPE RTD", "RTD_MEAS",
                                                 "RTD_TYPE OHMS_LOW", "VAL?", "VAL?"}));
    // The settling answer is logged and dropped: the reading is the second answer's.
    EXPECT_TRUE(martel->StringGrid1->cells(1, 1).isEmpty());
    ASSERT_TRUE(runUntil([&] { return martel->Timer4->enabled(); }));
    EXPECT_EQ(martel->StringGrid1->cells(1, 1), QStringLiteral("108.3"));
    EXPECT_EQ(martel->Memo1->lines().toStringList().filter(QStringLiteral("5.0001,V")).size(), 2);
}

TEST_F(Martel3001WindowTest, TheInputsAlternateAndOnlyTheMeasuredRowsGetANewTime)
{
    LocaleGuard comma(QLatin1Char(','));
    martel->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 1).isEmpty(); }));
    // Row 0 of the grid holds the headings, so PRT, TC and ISO IN are rows 1, 2 and 3. Columns 1
    // to 3 are the value, the unit and the time.
    EXPECT_EQ(martel->StringGrid1->cells(2, 1), QStringLiteral("OHM"));
    EXPECT_EQ(martel->StringGrid1->cells(1, 3), QStringLiteral("5,0001"));
    EXPECT_EQ(martel->StringGrid1->cells(2, 3), QStringLiteral("V"));
    // The thermocouple row has no time yet, as only the RTD input has been read.
    EXPECT_EQ(martel->StringGrid1->cells(3, 2), QString());
    EXPECT_EQ(martel->Label2->caption(), QStringLiteral("0"));
    EXPECT_EQ(martel->StringGrid2->cells(1, 1), QStringLiteral("108,3"));
    EXPECT_EQ(martel->Label4->caption(), QStringLiteral("108,3"));
    EXPECT_EQ(martel->Label5->caption(), QStringLiteral("OHM"));
    // Kept to compare after the next reading: the RTD row's time must then be unchanged, while the
    // isolated row's must be new, since each reply brings its value.
    const QString rtdTime = martel->StringGrid1->cells(3, 1);
    const QString isoTime = martel->StringGrid1->cells(3, 3);

    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 2).isEmpty(); }));
    const QList<QByteArray> requests = sim.requests();
    // The slice starts one request before the first TSENS_TYPE TC to take in ISO_MEAS, which is
    // sent again ahead of this chain, and ends with the VAL? of the reading.
    EXPECT_EQ(requests.mid(requests.indexOf("TSENS_TYPE TC") - 1, 7),
              (QList<QByteArray>{"ISO_MEAS DC10V", "TSENS_TYPE TC", "TC_MEAS CEL", "TC_TYPE Z", "TC_REF INT",
                                 "VAL?", "VAL?"}));
    EXPECT_EQ(martel->StringGrid1->cells(1, 2), QStringLiteral("1,234"));
    EXPECT_EQ(martel->StringGrid1->cells(2, 2), QStringLiteral("MV"));
    EXPECT_EQ(martel->StringGrid1->cells(3, 1), rtdTime);
    EXPECT_NE(martel->StringGrid1->cells(3, 3), isoTime);
    EXPECT_EQ(martel->StringGrid1->cells(1, 1), QStringLiteral("108,3"));
    EXPECT_EQ(martel->Label2->caption(), QStringLiteral("1"));
    // By the time the thermocouple reading is shown, the window has already moved on to the input
    // of the next chain.
    EXPECT_EQ(martel->currentInput(), Input::Rtd);
}

TEST_F(Martel3001WindowTest, ExternalColdJunctionAndOnlyTheThermocoupleInputEnabled)
{
    martel->ComboBox4->setItemIndex(5);   // "K"
    martel->CheckBox7->setChecked(true);
    martel->CheckBox4->setChecked(false);
    // Unticking CheckBox4 takes the RTD input out of use, and the choice of its type is disabled
    // with it.
    EXPECT_FALSE(martel->ComboBox1->isEnabled());
    martel->Button1Click();
    // The first chain after Start reads the RTD input; after it, only thermocouple chains.
    ASSERT_TRUE(runUntil([&] { return sim.requests().count("TSENS_TYPE TC") == 3; }));
    const QList<QByteArray> requests = sim.requests();
    // The two cold junction commands leave in one tick but arrive as two requests, so these seven
    // entries end at the settling VAL? and not at the one for the reading.
    EXPECT_EQ(requests.mid(requests.indexOf("TSENS_TYPE TC") - 1, 7),
              (QList<QByteArray>{"ISO_MEAS DC10V", "TSENS_TYPE TC", "TC_MEAS CEL", "TC_TYPE K", "TC_REF EXT",
                                 "CJC_REF_TEMP 22.123", "VAL?"}));
    EXPECT_EQ(requests.count("TSENS_TYPE RTD"), 1);
    // With type K the reading comes in degrees, 24.5 CEL, where the first choice of the list gives
    // 1.234 MV.
    EXPECT_EQ(martel->StringGrid1->cells(1, 2), QStringLiteral("24.5"));
    EXPECT_EQ(martel->StringGrid1->cells(2, 2), QStringLiteral("CEL"));
}

TEST_F(Martel3001WindowTest, TheBoxesPageTellsHowToConnectASwitchbox)
{
    const auto tips = martel->balloonTipTable();
    // Gives an empty text for a control without a tip, so a missing tip fails its comparison and
    // never reads past the end of the table.
    const auto tipOf = [&tips](const QWidget* control) {
        const auto found = std::find_if(tips.begin(), tips.end(), [control](const auto& t) { return t.control == control; });
        return found == tips.end() ? QString() : found->text;
    };
    const QString connecting = QStringLiteral("Connecting switchboxes\r\n\r\nStep 1  Select channel A or B\r\n"
                                              "Step 2  Select PRT or thermocouple\r\nStep 3  Select Serial Port and click 'Add'"
                                              "\r\nStep 4  Select switchbox from list");
    // The casts give all the pointers one type, which the compiler needs to work out the element
    // type of the list.
    for (const QWidget* control : {martel->component<QWidget>(QStringLiteral("GroupBox2")), static_cast<QWidget*>(martel->Button8),
                                   static_cast<QWidget*>(martel->RadioButton13), static_cast<QWidget*>(martel->RadioButton14)})
        EXPECT_EQ(tipOf(control), connecting) << control->objectName().toStdString();
    EXPECT_TRUE(tipOf(martel->Panel6).startsWith(
        QStringLiteral("Slave switchbox\r\n\r\nYou may connect either a PRT or thermocouple switchbox as a slave.")));
    EXPECT_TRUE(tipOf(martel->Button6).startsWith(QStringLiteral("Click here to connect thermocouple and PRT switchboxes")));
    // The hidden B side has none.
    EXPECT_TRUE(tipOf(martel->Button9).isEmpty());
}

TEST_F(Martel3001WindowTest, SilenceAsksForTheValueAgainEveryFifteenSeconds)
{
    martel->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 1).isEmpty(); }));
    // Silenced only after a reading has been stored, so that there is a live value to be marked as
    // missing.
    sim.setSilent(true);
    ASSERT_TRUE(runUntil([&] { return martel->Timer1->enabled(); }));
    ASSERT_TRUE(answered(sim, *martel));
    ASSERT_TRUE(sim.receivedText().endsWith("VAL?\n"));
    // From here on requestCount counts only what is asked during the silence; the unanswered VAL?
    // is already out of the record.
    sim.clearRecords();
    // Lets 14500 ms pass, just short of the fifteen seconds, and nothing may have been restarted
    // yet. The next wait of up to 1500 ms reaches 16000 ms in all and so spans the limit.
    runUntil([] { return false; }, 14500);
    EXPECT_FALSE(martel->Memo1->text().contains(QStringLiteral("Restarted: ")));
    ASSERT_TRUE(runUntil([&] { return martel->Memo1->text().contains(QStringLiteral("Restarted: ")); }, 1500));
    // Readings that stopped coming are not left live: the selected rows read missing.
    EXPECT_EQ(martel->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(martel->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    ASSERT_NE(datalogger(), nullptr);
    // The mark has to reach the datalogger too, or its grid would go on showing the last live
    // value.
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // The value is asked again at once: the same question as the one given up on.
    const int hold = ReplyMatching{}.lateAnswerMs;
    ASSERT_TRUE(runUntil([&] { return sim.requestCount() == 1; }, 1000));
    EXPECT_EQ(sim.requests(), QList<QByteArray>{"VAL?"});
    ASSERT_TRUE(runUntil([&] { return sim.requestCount() == 2; }, 16000 + hold));
    EXPECT_EQ(martel->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(), 2);
    // The instrument answers again: the cycle goes on with the next chain (the value asked
    // while it was silent is given up first, and the copies asked before the answer are
    // owed one after another, each about as long as between two of them, and at least the
    // window's late-answer time).
    sim.setSilent(false);
    // Read from the window's own session, as its late-answer time may differ from the default used
    // above.
    const int late = martel->session().settings().exchange.matching.lateAnswerMs;
    // Either timer shows that the cycle goes on: Timer4 after a stored reading, Timer3 when the
    // next chain is already being sent.
    ASSERT_TRUE(runUntil([&] { return martel->Timer3->enabled() || martel->Timer4->enabled(); }, 2 * 17000 + late));
}

TEST_F(Martel3001WindowTest, TheFirstAndLastRowsStaySelectedAndReachTheDatalogger)
{
    martel->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !martel->StringGrid1->cells(1, 1).isEmpty(); }));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    // Before any click the two live channels are PRT and TC; the isolated row is not among them
    // yet.
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 M3001  PRT COM8"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 M3001  TC COM8"));

    const auto click = [&](int row) { clickLogFlag(*martel, row); };
    click(1);   // "PRT" cannot be deselected
    EXPECT_EQ(martel->StringGrid1->cells(5, 1), QStringLiteral("TRUE"));
    // A refused click must also leave the row's value in place, whereas a deselected row loses it.
    EXPECT_FALSE(martel->StringGrid1->cells(1, 1).isEmpty());
    click(2);   // "TC" can
    EXPECT_EQ(martel->StringGrid1->cells(1, 2), QString());
    // The click only notes that the channels have to be built again. Button2Click does that work
    // and clears the note.
    EXPECT_TRUE(martel->RebuildNeeded);
    martel->Button2Click();
    EXPECT_FALSE(martel->RebuildNeeded);
    // The last row is flagged now although it was not clicked, because it is forced like the
    // first: without a box the forced rows are 0 and 2, which are grid rows 1 and 3.
    EXPECT_EQ((QStringList{martel->StringGrid1->cells(5, 1), martel->StringGrid1->cells(5, 2),
                           martel->StringGrid1->cells(5, 3)}),
              (QStringList{"TRUE", "FALSE", "TRUE"}));
    // The number in the name counts the logged channels and not the rows, so ISO IN, the third
    // row, becomes number 2 once TC is gone.
    ASSERT_TRUE(runUntil([&] { return logger->DataGrid->cells(0, 2) == QStringLiteral("2 M3001  ISO IN COM8"); }));
    EXPECT_EQ(logger->liveChannelCount(), 2);
}

TEST_F(Martel3001WindowTest, TheInputSettingsAreKeptInTheInterfaceFileAndClosingSaysLocal)
{
    // None of these choices is what a new window starts with, so finding them after the load
    // proves that they came from the file.
    martel->ComboBox1->setItemIndex(0);
    martel->ComboBox4->setItemIndex(5);
    martel->ComboBox8->setItemIndex(2);
    martel->CheckBox7->setChecked(true);
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("martel.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *selector()));
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    // Carries out the deletions that Qt has put off, so that the search by caption cannot find the
    // window from before the load, which had the same caption.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* loaded = dynamic_cast<TMartel3001Window*>(MainForm->findChildByCaption(QStringLiteral("Martel 3001 on COM8")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ComboBox1->text(), QStringLiteral("PT385_100"));
    EXPECT_EQ(loaded->ComboBox4->text(), QStringLiteral("K"));
    EXPECT_EQ(loaded->ComboBox8->text(), QStringLiteral("DCI"));
    EXPECT_TRUE(loaded->CheckBox7->checked());
    // Re-applied after loading: the channel list exists, the window is not started.
    EXPECT_EQ(loaded->ChannelNames, (QStringList{"PRT", "TC", "ISO IN"}));
    EXPECT_FALSE(loaded->Timer1->enabled());

    // The stepper still holds the timers of the earlier window, so from here on the test calls the
    // handlers itself and waits on the simulator.
    martel = loaded;
    martel->Button1Click();
    // Waits for the request that Start sends before clearing the record, so that it cannot turn up
    // among the bytes of the closing.
    ASSERT_TRUE(sim.waitForRequests(1, 3000));
    sim.clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    martel->Button5Click();
    // Thirteen bytes are the twelve characters of SYSTEM:LOCAL and the line end, so the comparison
    // starts only when the whole command has arrived.
    ASSERT_TRUE(sim.waitForBytes(13, 3000));
    EXPECT_EQ(sim.receivedText(), QByteArray("SYSTEM:LOCAL\n"));
}

}
