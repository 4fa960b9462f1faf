#include "app/main_form.h"
#include "devices/common/engine/session_policies.h"
#include "devices/common/engine/exchange_policy.h"
#include "devices/precision/vexa2_protocol.h"
#include "devices/switchbox/switchbox_window.h"
#include "interface/select_units_window.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/switchbox_simulator.h"
#include "support/scripted_dialogs.h"
#include "vexa2_test_support.h"

#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

using namespace Vexa2Protocol;

TEST(Vexa2ProtocolTest, QuantityLinesGiveTheirValueAndUnit)
{
    struct Case {
        const char* line;
        QChar separator;
        std::optional<Quantity> quantity;
        const char* value;
        const char* unit;
    };
    const QChar dot('.');
    const Case cases[] = {
        {"R1=100.0123Ohm", dot, R1, "100.0123", "Ohm"},
        {"R2=108.5Ohm", dot, R2, "108.5", "Ohm"},
        {"T1=0.25C", dot, T1, "0.25", "C"},
        {"T2=-12.345C", dot, T2, "-12.345", "C"},
        {"T2=+1,5C", QChar(','), T2, "+1,5", "C"},
        {"R1=Ohm", dot, R1, "-1000", "Ohm"},
        {"T2=", dot, T2, "-1000", ""},
        // Digits after the unit still join the value; a second "=" is no unit.
        {"T1=1.5C2=", dot, T1, "1.52", "C"},
        {"X1=5", dot, std::nullopt, "", ""},
        {"t2=5C", dot, std::nullopt, "", ""},
        {"", dot, std::nullopt, "", ""},
        {"T2", dot, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        const auto parsed = quantityLine(QString::fromLatin1(c.line), c.separator);
        ASSERT_EQ(parsed.has_value(), c.quantity.has_value()) << c.line;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->quantity, *c.quantity) << c.line;
        EXPECT_EQ(parsed->value, QString::fromLatin1(c.value)) << c.line;
        EXPECT_EQ(parsed->unit, QString::fromLatin1(c.unit)) << c.line;
    }
    const std::pair<int, const char*> sensors[] = {{0, "SET SEN2 00"}, {2, "SET SEN2 02"}, {12, "SET SEN2 12"}};
    for (const auto& [sensor, command] : sensors)
        EXPECT_EQ(sensorCommand(sensor), QString::fromLatin1(command));
}

class Vexa2WindowTest : public Vexa2FamilyTest<TVexa2Window> {
protected:
    Vexa2WindowTest() : Vexa2FamilyTest("Dravenor Vexa-2") {}

    // Opens the units dialog from a row's units cell and presses OK on the item asked;
    // gives back the items and the choice the dialog opened with.
    std::pair<QStringList, int> chooseInUnitsDialog(int row, int item)
    {
        std::pair<QStringList, int> opened;
        QTimer::singleShot(0, SelectUnitsWindow, [&] {
            opened = {SelectUnitsWindow->ComboBox1->items(), SelectUnitsWindow->ComboBox1->itemIndex()};
            SelectUnitsWindow->ComboBox1->setItemIndex(item);
            SelectUnitsWindow->Button1Click();
        });
        const QPoint at = vexa->StringGrid1->cellRect(2, row).center();
        vexa->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
        return opened;
    }
    void clickLogFlag(int row)
    {
        const QPoint at = vexa->StringGrid1->cellRect(6, row).center();
        vexa->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
};

TEST_F(Vexa2WindowTest, ANewWindowIsIdleUntilStartThenAsksAt7E1)
{
    EXPECT_EQ(vexa->Panel2->caption(), QStringLiteral("Dravenor Vexa-2 Thermometer"));
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("User"));
    EXPECT_EQ(vexa->Label11->caption(), QStringLiteral("Port Closed"));
    EXPECT_EQ(vexa->Label2->caption(), QStringLiteral("Channel"));
    EXPECT_EQ(vexa->ReadingLabels[0]->caption(), QStringLiteral("Message"));
    EXPECT_EQ(vexa->StringGrid1->rowCount(), 2);
    EXPECT_EQ(vexa->SBoxB->text(), QStringLiteral("None"));
    EXPECT_FALSE(vexa->TabSheet1->tabVisible());
    EXPECT_FALSE(sim.waitForBytes(1, 50));

    vexa->Button1Click();
    EXPECT_EQ(*vexa->port().lineSettings(), (LineSettings{9600, 7, 'E', 1}));
    EXPECT_TRUE(vexa->port().rtsRaised());
    EXPECT_EQ(vexa->Label11->caption(), QStringLiteral("COM6 Port OPEN"));
    EXPECT_EQ(rowNames(), (QStringList{"A1", "B1"}));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 0), QStringLiteral("Value"));   // the header row stays
    EXPECT_EQ(vexa->OutputChoice, (std::vector<int>{0, 1}));
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.receivedText(), QByteArray("GET DATA\r\n"));
    EXPECT_TRUE(vexa->Timer1->enabled());
    EXPECT_EQ(vexa->Timer1->interval(), 1000);
}

TEST_F(Vexa2WindowTest, WithoutABoxTheRowsTakeTurnsOneReplyEach)
{
    LocaleGuard comma(QLatin1Char(','));
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(1));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("0,0316"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QStringLiteral("C"));
    EXPECT_FALSE(vexa->StringGrid1->cells(3, 1).isEmpty());
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QString());
    EXPECT_EQ(vexa->Label2->caption(), QStringLiteral("1"));
    // Every line is in the traffic log, with the locale's separator; the reading panel has all four.
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(QStringLiteral("R1=100,0122Ohm")));
    EXPECT_EQ(vexa->ReadingLabels[6]->caption(), QStringLiteral("22,010"));
    EXPECT_EQ(vexa->ReadingLabels[7]->caption(), QStringLiteral("C"));

    ASSERT_TRUE(repliesRead(1));
    EXPECT_TRUE(vexa->StringGrid1->cells(1, 2).startsWith(QStringLiteral("108,47")));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("Ohm"));
    EXPECT_EQ(vexa->Label2->caption(), QStringLiteral("0"));
    EXPECT_EQ(cycleLog(), (QStringList{"GET DATA: B1"}));
    // Without a box the next request follows half a second after the reading.
    EXPECT_EQ(vexa->Timer3->interval(), 500);

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Vexa-2  A1 COM6"));
    EXPECT_TRUE(logger->DataGrid->cells(1, 1).startsWith(QStringLiteral("0,0316")));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Vexa-2  B1 COM6"));
    EXPECT_TRUE(logger->DataGrid->cells(1, 2).startsWith(QStringLiteral("108,47")));
}

TEST_F(Vexa2WindowTest, OddRepliesAreReadSafely)
{
    struct Case {
        QByteArray reply;
        const char* value;   // row 1 (A1, temperature)
        const char* unit;
    };
    const Case cases[] = {
        // Spaces are dropped before the line is read.
        {"T1= 0.25 C\r\nT2=1C\r\n", "0.25", "C"},
        // A line ending in LF alone loses its last character.
        {"T1=3.5C\nT2=1C\r\n", "3.5", ""},
        // A lone LF or an empty CR LF line is only logged; "T2=" with nothing completes the reading.
        {"\n\r\nT1=7C\r\nT2=\r\n", "7", "C"},
        // A line longer than the buffer is dropped whole, its tail not taken for a line.
        {QByteArray("T1=9C\r\n") + "X" + QByteArray(300, '1') + "T1=5C\r\nT2=1C\r\n", "9", "C"},
    };
    vexa->Button1Click();
    // Only A1 is logged, so every reading goes to row 1.
    clickLogFlag(2);
    ASSERT_TRUE(repliesRead(1));
    for (const Case& c : cases) {
        sim.setDataReply(c.reply);
        ASSERT_TRUE(repliesRead(1)) << c.reply.constData();
        EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QString::fromLatin1(c.value)) << c.reply.constData();
        EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QString::fromLatin1(c.unit)) << c.reply.constData();
    }
    // Quantities the replies lack keep the texts of the first reply.
    EXPECT_EQ(vexa->ReadingLabels[0]->caption(), QStringLiteral("100.0122"));
    EXPECT_FALSE(vexa->Memo1->lines().toStringList().join(QString()).contains(QStringLiteral("11111")));
}

// An answer is its four lines and no more: a second answer the instrument gives to one
// request (nothing asked it, nothing owes it) is logged and dropped, never read as the next
// channel's reading.
TEST_F(Vexa2WindowTest, ASecondAnswerNobodyAskedForTakesNoRow)
{
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(1));
    sim.setDataReply("R1=100.0122Ohm\r\nR2=108.4700Ohm\r\nT1=0.0316C\r\nT2=22.010C\r\n"
                     "R1=100.5000Ohm\r\nR2=555.5000Ohm\r\nT1=5.5000C\r\nT2=55.500C\r\n");
    for (int reply = 0; reply < 3; ++reply) {
        ASSERT_TRUE(repliesRead(1));
        EXPECT_NE(vexa->StringGrid1->cells(1, 1), QStringLiteral("5.5000"));
        EXPECT_NE(vexa->StringGrid1->cells(1, 2), QStringLiteral("555.5000"));
    }
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("0.0316"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("108.4700"));
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().contains(QStringLiteral("R2=555.5000Ohm")));
}

TEST_F(Vexa2WindowTest, ReadingsGoOnlyToLoggedChannels)
{
    clickLogFlag(1);   // only B1 logged, kept by Start
    vexa->Button1Click();
    EXPECT_EQ(vexa->StringGrid1->cells(5, 1), QStringLiteral("FALSE"));
    ASSERT_TRUE(repliesRead(2));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QString());
    EXPECT_EQ(vexa->Label2->caption(), QStringLiteral("1"));
    EXPECT_EQ(cycleLog(), (QStringList{"GET DATA: B1"}));
    EXPECT_FALSE(vexa->StringGrid1->cells(1, 2).isEmpty());

    clickLogFlag(2);   // none logged: the readings go to A1
    ASSERT_TRUE(repliesRead(2));
    EXPECT_EQ(vexa->Label2->caption(), QStringLiteral("0"));
    EXPECT_EQ(cycleLog(), (QStringList{"GET DATA: B1", "GET DATA: B1", "GET DATA: A1"}));
    // The flags belong to the channels and outlive a new list.
    vexa->Button2Click();
    EXPECT_EQ(vexa->StringGrid1->cells(5, 1), QStringLiteral("FALSE"));
    EXPECT_EQ(vexa->StringGrid1->cells(5, 2), QStringLiteral("FALSE"));
}

TEST_F(Vexa2WindowTest, TheUnitsDialogSwapsTemperatureAndResistance)
{
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(2));
    // B1 shows ohms, so the dialog opens on "Probe Output"; A1 on "Temperature".
    const auto [items, choice] = chooseInUnitsDialog(2, 0);
    EXPECT_EQ(items, (QStringList{"Temperature", "Probe Output"}));
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(SelectUnitsWindow->Label1->caption(), QStringLiteral("Dravenor Vexa-2 on COM6"));
    EXPECT_EQ(SelectUnitsWindow->Label2->caption(), QStringLiteral("B1"));
    EXPECT_EQ(SelectUnitsWindow->ComboBox1->items(), TSelectUnitsWindow::standardUnits());
    EXPECT_EQ(chooseInUnitsDialog(1, 1).second, 0);
    EXPECT_EQ(vexa->OutputChoice, (std::vector<int>{1, 0}));

    ASSERT_TRUE(repliesRead(2));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("100.0122"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 1), QStringLiteral("Ohm"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("22.010"));
    EXPECT_EQ(vexa->StringGrid1->cells(2, 2), QStringLiteral("C"));
    // A new list forgets the choice.
    vexa->Button2Click();
    EXPECT_EQ(vexa->OutputChoice, (std::vector<int>{0, 1}));
}

TEST_F(Vexa2WindowTest, SilenceRestartsWithTheSameChannel)
{
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(1));
    sim.setSilent(true);
    const int before = 1;   // the request the reading answered
    ASSERT_TRUE(sim.waitForRequests(before));
    ASSERT_TRUE(runUntil([&] { return cycleLog().filter(QStringLiteral("Restarted: ")).size() == 1; }, 20000));
    // Readings that stopped coming are not left live: both rows read missing until a reply comes.
    EXPECT_EQ(vexa->StringGrid1->cells(1, 1), QStringLiteral("-1000"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    ASSERT_NE(datalogger(), nullptr);
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 1).startsWith(QStringLiteral("-1000")));
    // The same channel is asked again once the answer given up on can no longer come.
    ASSERT_TRUE(runUntil([&] { return sim.requestCount() >= before + 2; }, ReplyMatching{}.lateAnswerMs + 1000));
    ASSERT_TRUE(sim.waitForRequests(before + 2));
    EXPECT_EQ(sim.requests().mid(before), (QList<QByteArray>{"GET DATA", "GET DATA"}));
    EXPECT_EQ(cycleLog().last(), QStringLiteral("GET DATA: B1"));
    EXPECT_TRUE(vexa->Memo1->lines().toStringList().isEmpty());
    sim.setSilent(false);
    ASSERT_TRUE(repliesRead(1));
    EXPECT_FALSE(vexa->StringGrid1->cells(1, 2).isEmpty());
    EXPECT_NE(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
}

TEST_F(Vexa2WindowTest, ABoxChannelIsReadOnlyOnceTheBoxIsOnIt)
{
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    // Added quietly, named on input B, without a slave.
    EXPECT_EQ(vexa->SBoxB->text(), QStringLiteral("Dravenor PRT Switch on COM5"));
    EXPECT_TRUE(vexa->RadioButton11->checked());
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
    // Chosen by hand, the box asks for a restart.
    vexa->SBoxBChange(vexa->SBoxB);
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[29].current});
    SwitchboxSimulator& boxSim = this->boxSim(QStringLiteral("COM5"));
    logOnly(3);   // B2
    vexa->Button1Click();
    EXPECT_EQ(rowNames(), (QStringList{"A1", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"}));
    EXPECT_EQ(vexa->CurrentChannel, 2);
    // The started box is on its first channel: B2 is asked only once the box is stepped to it.
    // The box step waits for nothing: the request comes 4 s later.
    ASSERT_TRUE(vexa->Timer2->enabled());
    const qint64 before = Clock::monotonicMs();
    vexa->Timer2Timer();
    EXPECT_EQ(Clock::monotonicMs(), before);
    EXPECT_EQ(cycleLog().last(), QStringLiteral("Select: B2"));
    EXPECT_EQ(vexa->Timer3->interval(), 4000);
    ASSERT_TRUE(waitUntil([&] { return boxSim.selectedRelay() == 2; }));
    ASSERT_TRUE(repliesRead(1));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 3), QStringLiteral("108.4700"));

    // The box switched by hand in its own window before the request goes reads another
    // probe: that reading is not B2's.
    ASSERT_TRUE(runUntil([&] { return cycleLog().count(QStringLiteral("Select: B2")) == 2; }));
    ASSERT_TRUE(vexa->Timer3->enabled());
    box->ScrollBar1->setPosition(5);
    box->Button4Click();
    ASSERT_TRUE(boxSim.waitForRelay(5));
    ASSERT_TRUE(repliesRead(1));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 3), QStringLiteral("-1000"));
    EXPECT_EQ(cycleLog().last(), QStringLiteral("B2 not measured: the switchbox is not on this channel"));

    // A removed box is no longer named, and its channels read as missing.
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    box->Button2Click();
    EXPECT_EQ(vexa->SBoxB->text(), QStringLiteral("None"));
    ASSERT_TRUE(repliesRead(1));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 3), QStringLiteral("-1000"));
    EXPECT_EQ(cycleLog().last(),
              QStringLiteral("B2 not measured: switchbox Dravenor PRT Switch on COM5 is not open"));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 1).toDouble(), -1000);
}

// The box restarted by Start is told its first channel in the same moment the cycle
// begins, and the instrument measures when it is asked: a box channel asked then could be
// read through the box still standing where the last run left it.
TEST_F(Vexa2WindowTest, AfterStartABoxChannelIsAskedOnlyOnceTheBoxHasSettledOnIt)
{
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    SwitchboxSimulator& boxSim = this->boxSim(QStringLiteral("COM5"));
    logOnly(4);   // B3: the run before leaves the box there
    vexa->Button1Click();
    ASSERT_TRUE(runUntil([&] { return vexa->StringGrid1->cells(1, 4) == QLatin1String("108.8550"); }));
    ASSERT_EQ(boxSim.selectedRelay(), 3);

    logOnly(2);   // B1
    sim.clearRecords();
    vexa->Button1Click();
    ASSERT_EQ(vexa->CurrentChannel, 1);
    // All the Start wrote to the instrument has come, and none of it asks for a reading.
    ASSERT_TRUE(sim.waitUntilLineHeard());
    EXPECT_EQ(sim.requestCount(), 0);
    ASSERT_TRUE(runUntil([&] { return cycleLog().last() == QLatin1String("Select: B1"); }));
    // The request waits out the box's settling.
    ASSERT_TRUE(vexa->Timer3->enabled());
    EXPECT_EQ(vexa->Timer3->interval(), 4000);
    ASSERT_TRUE(sim.waitUntilLineHeard());
    EXPECT_EQ(sim.requestCount(), 0);
    ASSERT_TRUE(boxSim.waitForRelay(1));
    ASSERT_TRUE(repliesRead(1));
    EXPECT_EQ(sim.requests(), QList<QByteArray>{"GET DATA"});
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("108.0850"));
}

// A box that dies once it has been switched drops its relays: input B is then open and
// the instrument reads an odd resistance, which is no reading of the box channel. Once
// the box window has found its port failed, no row behind it shows that value as live,
// in the grid or at the datalogger; the rows read -1000 as behind any box that is gone.
struct DeadBoxCase {
    const char* what;
    std::vector<int> loggedRows;   // grid rows: 1 is A1, 2 is B1
    // The row whose step finds the box dead: the first one read after B1.
    int findingRow;
};

class Vexa2DeadBoxTest : public Vexa2WindowTest, public testing::WithParamInterface<DeadBoxCase> {
protected:
    // The datalogger's value of a channel of this window, or nothing when it has no row for it.
    std::optional<QString> loggedValue(const QString& channel) const
    {
        for (int r = 1; r < datalogger()->DataGrid->rowCount(); ++r)
            if (datalogger()->DataGrid->cells(0, r).contains(QLatin1Char(' ') + channel + QLatin1Char(' ')))
                return datalogger()->DataGrid->cells(1, r);
        return std::nullopt;
    }
};

TEST_P(Vexa2DeadBoxTest, TheReadingTakenThroughItNeverStaysLive)
{
    const DeadBoxCase& c = GetParam();
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    for (std::size_t row = 1; row < vexa->RowLogFlags.size(); ++row)
        vexa->RowLogFlags[row] = std::find(c.loggedRows.begin(), c.loggedRows.end(), int(row)) != c.loggedRows.end();
    vexa->Button1Click();
    ASSERT_NE(datalogger(), nullptr);
    const double openOhms = sim.read([](const Vexa2Instrument& m) { return m.openInputOhms; });
    const QString openInput = QString::number(openOhms, 'f', 4);
    const QString b1 = QStringLiteral("B1");
    const QString finding = vexa->ChannelNames.value(c.findingRow - 1);

    // The box is on B1 and the request for B1 has not gone yet when the box dies.
    ASSERT_TRUE(runUntil([&] { return cycleLog().contains(QStringLiteral("Select: B1")); }));
    ASSERT_TRUE(vexa->Timer3->enabled());
    boxSim(QStringLiteral("COM5")).die();

    // B1 is asked through the dead box, whose window has sent it nothing since: what the
    // instrument reads there is never shown, not even until the next relay finds the port
    // failed, in the grid or at the datalogger.
    bool readThroughTheDeadBox = false;
    ASSERT_TRUE(runUntil([&] {
        for (int row = 2; row < vexa->StringGrid1->rowCount(); ++row)
            EXPECT_NE(vexa->StringGrid1->cells(1, row), openInput) << vexa->ChannelNames.value(row - 1).toStdString();
        EXPECT_NE(loggedValue(b1).value_or(QString()).toDouble(), openOhms);
        readThroughTheDeadBox = readThroughTheDeadBox || vexa->ReadingLabels[2]->caption() == openInput;
        return readThroughTheDeadBox && !box->running() && vexa->StringGrid1->cells(1, c.findingRow) == QLatin1String("-1000");
    }));
    ASSERT_TRUE(readThroughTheDeadBox) << vexa->Memo1->lines().toStringList().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(box->Label11->caption(), QStringLiteral(" Port Closed"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_EQ(vexa->StringGrid1->cells(1, c.findingRow), QStringLiteral("-1000"));
    EXPECT_EQ(loggedValue(b1).value_or(QString()).toDouble(), -1000) << loggedValue(b1).value_or("none").toStdString();
    EXPECT_EQ(loggedValue(finding).value_or(QString()).toDouble(), -1000);

    // Round after round, the rows behind the dead box read -1000 and say why; the open
    // input's value never comes back.
    const QString why = QStringLiteral(" not measured: switchbox ") + box->caption() + QStringLiteral(" has its port closed");
    for (int reading = 0; reading < 2 * int(c.loggedRows.size()); ++reading) {
        ASSERT_TRUE(repliesRead(1));
        for (int row = 2; row < vexa->StringGrid1->rowCount(); ++row)
            EXPECT_NE(vexa->StringGrid1->cells(1, row), openInput) << vexa->ChannelNames.value(row - 1).toStdString();
        EXPECT_NE(loggedValue(b1).value_or(QString()).toDouble(), openOhms);
    }
    EXPECT_EQ(vexa->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    EXPECT_TRUE(cycleLog().contains(b1 + why)) << cycleLog().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BoxDiesAfterSwitchingToB1, Vexa2DeadBoxTest,
                         testing::Values(DeadBoxCase{"B1AndA1", {1, 2}, 2},
                                         DeadBoxCase{"B1AndB2", {1, 2, 3}, 3},
                                         DeadBoxCase{"B1Alone", {2}, 2}),
                         [](const testing::TestParamInfo<DeadBoxCase>& info) { return std::string(info.param.what); });

TEST_F(Vexa2WindowTest, ABoxDeadFromStartLeavesTheRowsNotLoggedEmpty)
{
    SwitchboxWindow* box = addBoxOnB();
    ASSERT_NE(box, nullptr);
    logOnly(3);   // B2
    vexa->Button1Click();
    // The started box is on its first channel, B1, which is not logged and never read.
    boxSim(QStringLiteral("COM5")).die();
    // The box window is found gone by the step to B2.
    ASSERT_TRUE(runUntil([&] { return !box->running(); }));
    EXPECT_EQ(vexa->StringGrid1->cells(1, 3), QStringLiteral("-1000"));
    for (int row : {1, 2, 4})
        EXPECT_EQ(vexa->StringGrid1->cells(1, row), QString()) << row;
}

TEST_F(Vexa2WindowTest, SetupListsTheBoxesOpenElsewhere)
{
    auto* prt = placeWindow<SwitchboxWindow>(QStringLiteral("Dravenor PRT Switch"), QStringLiteral("COM5"));
    ASSERT_NE(prt, nullptr);
    EXPECT_EQ(vexa->SBoxB->items(), QStringList{"None"});
    vexa->Button6Click();
    EXPECT_EQ(vexa->Notebook1->activePage(), QStringLiteral("Boxes"));
    EXPECT_EQ(vexa->SBoxB->items(), (QStringList{"None", "Dravenor PRT Switch on COM5"}));
    EXPECT_EQ(vexa->SBoxB->text(), QStringLiteral("None"));
    EXPECT_EQ(prt->Notebook1->activePage(), QStringLiteral("User"));
    EXPECT_FALSE(prt->Button5->isVisible());
}

TEST_F(Vexa2WindowTest, APortThatCannotBeOpenedIsWarnedAndNothingRuns)
{
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("COM6"), QStringLiteral("/nonexistent/tty"));
    vexa->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")),
              QStringList{"Cannot open serial port\n\nCOM6 (/nonexistent/tty): no such device"});
    EXPECT_EQ(vexa->Label11->caption(), QStringLiteral("COM6 Port Open FAILED"));
    for (Timer* timer : {vexa->Timer1, vexa->Timer2, vexa->Timer3})
        EXPECT_FALSE(timer->enabled());
}

TEST_F(Vexa2WindowTest, RemovingTheWindowSendsNothing)
{
    vexa->Button1Click();
    ASSERT_TRUE(repliesRead(1));
    sim.clearRecords();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    vexa->Button5Click();
    EXPECT_FALSE(sim.waitForBytes(1, 100));
    EXPECT_EQ(MainForm->findChildByCaption(QStringLiteral("Dravenor Vexa-2 on COM6")), nullptr);
    vexa = nullptr;
}

}
