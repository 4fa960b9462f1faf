#include "app/main_form.h"
#include "devices/switchbox/vexa1_protocol.h"
#include "devices/switchbox/vexa1_window.h"
#include "forms/forms.h"
#include "interface/select_units_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "sim/reading_units.h"
#include "sim/vexa1_simulator.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"
#include "timer_stepper.h"

#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace Vexa1Protocol;

TEST(Vexa1ProtocolTest, ChannelsUnitsAndValues)
{
    EXPECT_EQ(channelNames(false, false), (QStringList{"A0", "B0"}));
    EXPECT_EQ(channelNames(false, true), (QStringList{"A0", "B0"}));
    EXPECT_EQ(channelNames(true, false), (QStringList{"A0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"}));
    EXPECT_EQ(channelNames(true, true).size(), 17);
    EXPECT_EQ(channelNames(true, true).last(), QStringLiteral("B16"));

    struct Units {
        int units;
        bool resistance;
        const char* measuring;
        const char* shown;
    };
    const Units units[] = {
        {0, true, "UN C", "C"},     {1, false, "UN F", "F"}, {2, true, "UN K", "K"},
        {3, true, "UN OH", "Probe"}, {3, false, "UN mV", "Probe"},
    };
    for (const Units& u : units) {
        EXPECT_EQ(unitsCommand(u.units, u.resistance), QString::fromLatin1(u.measuring)) << u.units;
        EXPECT_EQ(unitsText(u.units), QString::fromLatin1(u.shown)) << u.units;
    }
    EXPECT_EQ(inputCommand(QStringLiteral("A0")), QStringLiteral("IN A"));
    EXPECT_EQ(inputCommand(QStringLiteral("B12")), QStringLiteral("IN B"));

    EXPECT_EQ(valueText(QStringLiteral("A,+23.456")), QStringLiteral("+23.456"));
    EXPECT_EQ(valueText(QStringLiteral("-0.5")), QStringLiteral("-0.5"));
    EXPECT_EQ(valueText(QStringLiteral("B,1,2")), QStringLiteral("1,2"));
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(valueText(QStringLiteral("B,-12.5")), QStringLiteral("-12,5"));
}

TEST(Vexa1ProtocolTest, SetUpCommandsFollowTheBoxOnInputB)
{
    const QString prt4 = QStringLiteral("SE PRT\rW4");
    const auto tcTypes = [](int channel) { return channel == 3 ? QStringLiteral("K") : QStringLiteral("T") + QString::number(channel); };
    struct Case {
        const char* what;
        SetupChoices choices;
        std::vector<std::pair<int, QString>> entries;   // index, text; others keep "old"
        std::vector<std::pair<int, int>> kinds;
    };
    const Case cases[] = {
        {"no box", {.aProbeType = "PRT", .bProbeType = "K"}, {{0, "SE PRT"}, {1, "SE K"}}, {{0, 1}, {1, 0}}},
        {"PRT box with a Pt100 slave",
         {.aProbeType = "T", .box = BoxKind::Prt, .slave = SlaveKind::Pt100},
         {{0, "SE T"}, {1, prt4}, {8, prt4}, {9, prt4}, {16, prt4}},
         {{0, 0}, {1, 1}, {9, 1}, {16, 1}}},
        {"three-wire PRT box without slave",
         {.box = BoxKind::Prt, .threeWire = true},
         {{1, "SE PRT\rW3"}, {8, "SE PRT\rW3"}, {9, "old"}},
         {{8, 1}, {9, 7}}},
        {"thermocouple box with a thermocouple slave",
         {.box = BoxKind::Thermocouple, .slave = SlaveKind::Thermocouple, .thermocoupleType = tcTypes},
         {{3, "SE K"}, {1, "SE T1"}, {12, "SE T12"}},
         {{3, 0}, {12, 0}}},
        {"a named box that is not open", {.bProbeType = "K", .box = BoxKind::Missing}, {{0, "SE PRT"}, {1, "old"}},
         {{1, 7}}},
    };
    for (const Case& c : cases) {
        std::vector<QString> strings(32, QStringLiteral("old"));
        std::vector<int> kinds(17, 7);
        buildSetup(c.choices, strings, kinds);
        for (const auto& [index, text] : c.entries)
            EXPECT_EQ(strings[std::size_t(index)], text) << c.what << " entry " << index;
        for (const auto& [index, kind] : c.kinds)
            EXPECT_EQ(kinds[std::size_t(index)], kind) << c.what << " kind " << index;
        EXPECT_EQ(strings[17], QStringLiteral("old")) << c.what;
    }
    // Kinds are not written beyond the channel list, texts are cut to 50 characters.
    std::vector<QString> strings(32);
    std::vector<int> kinds(2, 7);
    buildSetup({.box = BoxKind::Thermocouple, .thermocoupleType = [](int) { return QString(60, QLatin1Char('x')); }},
               strings, kinds);
    EXPECT_EQ(kinds, (std::vector<int>{1, 0}));
    EXPECT_EQ(strings[5].size(), setupLength);
}

// A Vexa-1 placed from the palette on COM7, where its simulator answers.
class Vexa1WindowTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        vexa = placeWindow<TVexa1Window>(QStringLiteral("Dravenor Vexa-1"), QStringLiteral("COM7"), &sim);
        ASSERT_NE(vexa, nullptr);
        // The program's waits give the instrument the time to take and answer what it was sent.
        answerDuringWaits(sim, vexa);
        stepper = std::make_unique<TimerStepper>(
            vexa, std::vector<std::pair<Timer*, std::function<void()>>>{{vexa->Timer1, [this] { vexa->pollTick(); }},
                                                                        {vexa->Timer2, [this] { vexa->Timer2Timer(); }},
                                                                        {vexa->Timer3, [this] { vexa->Timer3Timer(); }}});
        // Each tick first lets the instrument answer what it was sent.
        stepper->beforeFiring = [this] { answered(sim, *vexa); };
    }
    bool runUntil(const std::function<bool()>& done, int maxMs = 60000) { return stepper->runUntil(done, maxMs); }
    int armedTimers() const
    {
        return int(vexa->Timer1->enabled()) + int(vexa->Timer2->enabled()) + int(vexa->Timer3->enabled());
    }
    // What the simulator heard after the first measurement request, up to and with the
    // last: commands written before a test cleared the records may still arrive, but
    // never after a later request.
    QList<QByteArray> betweenMeasures()
    {
        const QList<QByteArray> heard = sim.requests();
        const qsizetype first = heard.indexOf("MEASURE");
        const qsizetype last = heard.lastIndexOf("MEASURE");
        return first < 0 ? QList<QByteArray>{} : heard.mid(first + 1, last - first);
    }
    void clickLogFlag(int row) { ::clickLogFlag(*vexa, row); }

    Vexa1Simulator sim;
    TVexa1Window* vexa = nullptr;
    std::unique_ptr<TimerStepper> stepper;
};

TEST_F(Vexa1WindowTest, ANewWindowIsIdleOnItsGridPage)
{
    EXPECT_EQ(vexa->Panel2->caption(), QStringLiteral("Dravenor Vexa-1"));
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("User"));
    EXPECT_EQ(vexa->Button6->caption(), QStringLiteral("Setup"));
    EXPECT_EQ(vexa->ComboBox1->text(), QStringLiteral("PRT"));
    EXPECT_EQ(vexa->ComboBox10->text(), QStringLiteral("4 wire"));
    EXPECT_EQ(vexa->PageControl1->activePage()->caption(), QStringLiteral("Channel B"));
    EXPECT_EQ(armedTimers(), 0);
    EXPECT_FALSE(sim.waitForBytes(1, 50));
    vexa->Button6Click();
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("Boxes"));

    // The Boxes page explains its controls; input A's hidden tab has no tips.
    const auto tips = vexa->balloonTipTable();
    const auto tipOf = [&tips](const QWidget* control) {
        const auto found = std::find_if(tips.begin(), tips.end(), [control](const auto& t) { return t.control == control; });
        return found == tips.end() ? QString() : found->text;
    };
    EXPECT_TRUE(tipOf(vexa->Button9).startsWith(QStringLiteral("Connecting switchboxes\r\n\r\nStep 1  Select channel A or B")));
    EXPECT_TRUE(tipOf(vexa->Button14).startsWith(QStringLiteral("Master TC switchbox")));
    EXPECT_TRUE(tipOf(vexa->Panel10).startsWith(QStringLiteral("Slave switchbox")));
    EXPECT_TRUE(tipOf(vexa->Button17).startsWith(QStringLiteral("Slave TC switchbox")));
    EXPECT_TRUE(tipOf(vexa->Panel8).startsWith(QStringLiteral("Master switchbox properties will appear here")));
    EXPECT_TRUE(tipOf(vexa->Button8).isEmpty());
}

TEST_F(Vexa1WindowTest, StartSendsByteForByteWithItsPausesThenMeasures)
{
    vexa->ComboBox1->setItemIndex(6);   // "K"
    const qint64 before = Clock::monotonicMs();
    vexa->Button1Click();
    // Every byte is followed by 5 ms; the waits after the commands are 50, 50, 50 and 1500 ms.
    const QByteArray expected = "HR\rIN A\rUN C\rSE K\rMEASURE\r";
    EXPECT_EQ(Clock::monotonicMs() - before, 5 * expected.size() + 3 * 50 + 1500);
    ASSERT_TRUE(sim.waitForBytes(int(expected.size()), 3000));
    EXPECT_EQ(sim.receivedText(), expected);
    EXPECT_EQ(*vexa->port().lineSettings(), (LineSettings{9600, 8, 'N', 1}));
    EXPECT_TRUE(vexa->port().rtsRaised());
    EXPECT_EQ(vexa->Label11->caption(), QStringLiteral("COM7 Port OPEN"));
    EXPECT_EQ(vexa->ChannelNames, (QStringList{"A0", "B0"}));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 0), QString());   // the heading row is emptied
    EXPECT_EQ(vexa->StringGrid1->cells(5, 2), QStringLiteral("TRUE"));
    EXPECT_TRUE(vexa->Timer1->enabled());
    EXPECT_EQ(armedTimers(), 1);
    EXPECT_EQ(vexa->Memo1->lines().toStringList().mid(0, 2), (QStringList{"HR   0", "IN A   0"}));
}

TEST_F(Vexa1WindowTest, EachChannelRunsReplyThenSwitchThenMeasureWithOneTimerArmed)
{
    LocaleGuard comma(QLatin1Char(','));
    vexa->Button1Click();
    ASSERT_TRUE(sim.waitForRequests(5, 3000));
    sim.clearRecords();
    ASSERT_TRUE(runUntil([&] { return !vexa->Timer1->enabled(); }));
    // "A, +23.456" LF: the space is dropped, the value keeps its sign.
    EXPECT_EQ(vexa->Label1->caption(), QStringLiteral("A,+23.456"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("+23,456"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_FALSE(vexa->StringGrid1->cells(3, 1).isEmpty());
    EXPECT_EQ(vexa->CurrentChannel, 1);
    EXPECT_EQ(vexa->Label2->caption(), QStringLiteral("1"));
    // B0 is set up for its probe from its first turn on: a PRT read in ohms.
    ASSERT_TRUE(sim.waitForRequests(3, 3000));
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"IN B", "SE PRT", "UN OH"}));
    EXPECT_TRUE(vexa->Timer2->enabled());
    EXPECT_EQ(armedTimers(), 1);

    stepper->step();
    for (int i = 0; i < 9; ++i)
        stepper->step();   // one second: the switch
    EXPECT_FALSE(vexa->Timer2->enabled());
    EXPECT_TRUE(vexa->Timer3->enabled());
    EXPECT_EQ(vexa->SetupStrings[1], QStringLiteral("SE PRT"));
    EXPECT_EQ(vexa->ResistanceProbe, (std::vector<int>{1, 1}));
    EXPECT_EQ(sim.requestCount(), 3);
    for (int i = 0; i < 10; ++i)
        stepper->step();   // another second: the measurement
    ASSERT_TRUE(sim.waitForRequests(4, 3000));
    EXPECT_EQ(sim.requests().last(), QByteArray("MEASURE"));
    EXPECT_TRUE(vexa->Timer1->enabled());
    EXPECT_EQ(armedTimers(), 1);

    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); }));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("+109,625"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("Probe"));
    EXPECT_EQ(sim.sensor('B'), QByteArray("SE PRT"));
}

TEST_F(Vexa1WindowTest, TheCycleMeasuresOnlyLoggedChannels)
{
    vexa->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); }));
    clickLogFlag(1);   // only B0 logged: every step finds it again
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QString());
    ASSERT_TRUE(runUntil([&] { return vexa->CurrentChannel == 1 && vexa->Timer2->enabled(); }));
    sim.clearRecords();
    // Between two measurements the input of the second is chosen.
    ASSERT_TRUE(runUntil([&] { return betweenMeasures().count("MEASURE") == 2; }));
    EXPECT_EQ(betweenMeasures().count("IN A"), 0);
    EXPECT_EQ(betweenMeasures().count("IN B"), 2);
    clickLogFlag(2);   // none logged: channel 0 over and over
    ASSERT_TRUE(runUntil([&] { return vexa->CurrentChannel == 0 && vexa->Timer2->enabled(); }));
    sim.clearRecords();
    ASSERT_TRUE(runUntil([&] { return betweenMeasures().count("MEASURE") == 2; }));
    EXPECT_EQ(betweenMeasures().count("IN A"), 2);
    EXPECT_EQ(betweenMeasures().count("IN B"), 0);
}

TEST_F(Vexa1WindowTest, FifteenSilentSecondsAskAgainThenRestartOnTheOtherOfTheFirstTwoChannels)
{
    vexa->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); }));
    sim.setSilent(true);
    ASSERT_TRUE(runUntil([&] { return vexa->Timer1->enabled(); }));
    ASSERT_TRUE(answered(sim, *vexa));
    ASSERT_TRUE(sim.receivedText().endsWith("MEASURE\r"));
    EXPECT_EQ(vexa->CurrentChannel, 1);
    sim.clearRecords();
    const auto restarts = [&] { return vexa->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(); };
    runUntil([] { return false; }, 14800);
    EXPECT_EQ(restarts(), 0);
    ASSERT_TRUE(runUntil([&] { return restarts() == 1; }, 1500));
    // Readings that stopped coming are not left live.
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // The measurement given up on may still be answered: it is asked again at once, the
    // channel, its set-up and its relay left as they are.
    ASSERT_TRUE(runUntil([&] { return sim.requests().contains("MEASURE"); }, 1000));
    EXPECT_EQ(sim.requests(), QList<QByteArray>{"MEASURE"});
    EXPECT_EQ(vexa->CurrentChannel, 1);
    // Silent through that second wait: restarted on the other channel, set up as the cycle
    // sets it up, once the answer given up on can no longer come.
    sim.clearRecords();
    ASSERT_TRUE(runUntil([&] { return restarts() == 2; }, 16000));
    EXPECT_EQ(vexa->CurrentChannel, 0);
    ASSERT_TRUE(runUntil([&] { return sim.requests().contains("MEASURE"); }, 60000));
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"IN A", "SE PRT", "UN C", "MEASURE"}));
    EXPECT_TRUE(vexa->Timer1->enabled());
    // Still silent: asked again, then restarted on channel 1, in the probe output its row shows.
    sim.clearRecords();
    ASSERT_TRUE(runUntil([&] { return sim.requests().count("MEASURE") == 2; }, 120000));
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"MEASURE", "IN B", "SE PRT", "UN OH", "MEASURE"}));
    EXPECT_EQ(restarts(), 4);
}

// A reading names the input it was measured on: one that names input A is never B0's,
// however it comes in answer to B0's measurement, and B0 reads again once B answers.
TEST_F(Vexa1WindowTest, AReadingOfTheOtherInputIsNeverFiledUnderTheChannelAsked)
{
    vexa->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); }));
    const QString b0 = vexa->StringGrid1->cells(1, 2);
    sim.setGarbage("A, +55.555\n");
    QString shownUnderB0;
    runUntil([&] {
        if (vexa->StringGrid1->cells(1, 2).contains(QStringLiteral("55")))
            shownUnderB0 = vexa->StringGrid1->cells(1, 2);
        return !shownUnderB0.isEmpty();
    }, 60000);
    EXPECT_TRUE(shownUnderB0.isEmpty()) << shownUnderB0.toStdString();
    EXPECT_TRUE(vexa->StringGrid1->cells(1, 1).contains(QStringLiteral("55")));
    sim.setGarbage({});
    EXPECT_TRUE(runUntil([&] { return vexa->StringGrid1->cells(1, 2) == b0; }, 120000));
}

TEST_F(Vexa1WindowTest, TheUnitsDialogChangesAChannelsUnitsUntilTheNextList)
{
    vexa->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); }));
    int openedOn = -1;
    QTimer::singleShot(0, SelectUnitsWindow, [&] {
        openedOn = SelectUnitsWindow->ComboBox1->itemIndex();
        SelectUnitsWindow->ComboBox1->setItemIndex(1);
        SelectUnitsWindow->Button1Click();
    });
    const QPoint at = vexa->StringGrid1->cellRect(2, 2).center();
    vexa->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    EXPECT_EQ(openedOn, 3);
    EXPECT_EQ(SelectUnitsWindow->Label2->caption(), QStringLiteral("B0"));
    EXPECT_EQ(vexa->ChannelUnits, (std::vector<int>{0, 1}));
    ASSERT_TRUE(runUntil([&] { return vexa->StringGrid1->cells(2, 2) == QStringLiteral("F"); }));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("+77.000"));
    EXPECT_EQ(sim.units('B'), QByteArray("UN F"));
    vexa->Button2Click();
    EXPECT_EQ(vexa->ChannelUnits, (std::vector<int>{0, 3}));
}

TEST_F(Vexa1WindowTest, AUnitChosenWhileAMeasurementIsOnItsWayAppliesFromTheNextOne)
{
    // The simulated Vexa-1 answers in the units its input was last told, as the real one
    // does: a reading shown in the wrong units shows a value that is not the instrument's.
    enum Choice { Celsius, Fahrenheit, Kelvin, ProbeOutput };
    const char* const choiceText[] = {"C", "F", "K", "Probe"};
    // B0 is a PRT: its probe output is read in ohms once the set-up table knows it.
    const ReadingUnit unitOf[] = {ReadingUnit::Celsius, ReadingUnit::Fahrenheit, ReadingUnit::Kelvin,
                                  ReadingUnit::Pt100Ohms};
    const auto shownIn = [&](int row, Choice units) {
        return QString::fromLatin1(signedReading(readingIn(unitOf[units], row == 1 ? 23.456 : 25.0)));
    };
    // Where the channel's measurement is when the choice is made: its units already sent.
    enum Step { Switching, Measuring, Answering };
    const auto armed = [&](Step step) {
        return step == Switching ? vexa->Timer2 : step == Measuring ? vexa->Timer3 : vexa->Timer1;
    };
    const auto cell = [&](int col, int row) { return vexa->StringGrid1->cells(col, row); };
    // The next reading the row is given: its value and its units.
    const auto nextReading = [&](int row) -> std::pair<QString, QString> {
        vexa->StringGrid1->setCell(1, row, QString());
        EXPECT_TRUE(runUntil([&] { return !cell(1, row).isEmpty(); })) << "row " << row;
        return {cell(1, row), cell(2, row)};
    };
    struct Case {
        const char* what;
        int row;
        Choice before;   // the units the measurement on its way was asked in
        Step step;
        Choice chosen;
    };
    const Case cases[] = {
        {"A0 switched in Celsius, Fahrenheit chosen", 1, Celsius, Switching, Fahrenheit},
        {"A0 asked in Fahrenheit, Kelvin chosen", 1, Fahrenheit, Answering, Kelvin},
        {"B0 about to be asked for its probe output, Celsius chosen", 2, ProbeOutput, Measuring, Celsius},
        {"B0 asked in Kelvin, probe output chosen", 2, Kelvin, Answering, ProbeOutput},
        {"B0 asked for its probe output, Fahrenheit chosen", 2, ProbeOutput, Answering, Fahrenheit},
    };
    vexa->Button1Click();
    // A whole round: B0's set-up, and so its probe kind, is known from then on.
    ASSERT_TRUE(runUntil([&] { return !cell(1, 2).isEmpty(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (vexa->ChannelUnits[std::size_t(c.row - 1)] != c.before)
            chooseUnitsInDialog(vexa, c.row, c.before);
        const QString before = QString::fromLatin1(choiceText[c.before]);
        bool read = false;
        for (int turn = 0; turn < 3 && !read; ++turn)
            read = nextReading(c.row).second == before;
        ASSERT_TRUE(read) << "never read in " << before.toStdString();
        ASSERT_TRUE(runUntil([&] { return vexa->CurrentChannel == c.row - 1 && armed(c.step)->enabled(); }));
        vexa->StringGrid1->setCell(1, c.row, QString());
        chooseUnitsInDialog(vexa, c.row, c.chosen);

        const auto [value, units] = nextReading(c.row);
        EXPECT_EQ(units, before);
        EXPECT_EQ(value, shownIn(c.row, c.before)) << "shown in " << units.toStdString();
        // The next measurement is asked, and shown, in the units chosen.
        const auto [nextValue, nextUnits] = nextReading(c.row);
        EXPECT_EQ(nextUnits, QString::fromLatin1(choiceText[c.chosen]));
        EXPECT_EQ(nextValue, shownIn(c.row, c.chosen));
    }

    // A Start tells input A Celsius and measures A0 at once, even when A0 had just been
    // told other units.
    chooseUnitsInDialog(vexa, 1, Kelvin);
    bool inKelvin = false;
    for (int turn = 0; turn < 3 && !inKelvin; ++turn)
        inKelvin = nextReading(1).second == QStringLiteral("K");
    ASSERT_TRUE(inKelvin);
    ASSERT_TRUE(runUntil([&] { return vexa->CurrentChannel == 0 && armed(Switching)->enabled(); }));
    vexa->Button1Click();
    const auto [value, units] = nextReading(1);
    EXPECT_EQ(units, QStringLiteral("C"));
    EXPECT_EQ(value, shownIn(1, Celsius));
}

TEST_F(Vexa1WindowTest, TheDataloggerOffersBothRowsAsReferences)
{
    vexa->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 2).isEmpty(); }));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Vexa-1  A0 COM7"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Vexa-1  B0 COM7"));
    EXPECT_FALSE(logger->DataGrid->cells(1, 2).isEmpty());
    EXPECT_EQ(logger->DataGrid->cells(6, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(logger->DataGrid->cells(7, 1), QStringLiteral("FALSE"));
}

TEST_F(Vexa1WindowTest, ARunawayLineIsDroppedWholeAndClosingSaysLocal)
{
    vexa->Button1Click();
    ASSERT_TRUE(runUntil([&] { return !vexa->StringGrid1->cells(1, 1).isEmpty(); }));
    sim.setSilent(true);
    ASSERT_TRUE(runUntil([&] { return vexa->Timer1->enabled(); }));
    vexa->StringGrid1->setCell(1, 2, QString());
    sim.send(QByteArray(300, '7') + "\nB,+1.5\n");
    ASSERT_TRUE(waitUntil([&] { return vexa->port().bytesWaiting() >= 308; }, 3000));
    vexa->pollTick();
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("+1.5"));

    sim.clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    vexa->Button5Click();
    ASSERT_TRUE(sim.waitForBytes(6, 3000));
    EXPECT_EQ(sim.receivedText(), QByteArray("LOCAL\r"));
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Dravenor Vexa-1 on COM7")), nullptr);
}

TEST_F(Vexa1WindowTest, APortThatCannotBeOpenedIsWarnedAndNothingStarts)
{
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM7"), QStringLiteral("/nonexistent/tty"));
    vexa->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM7 (/nonexistent/tty): no such device"});
    EXPECT_EQ(vexa->Label11->caption(), QStringLiteral("COM7 Port Open FAILED"));
    EXPECT_EQ(armedTimers(), 0);
}

}
