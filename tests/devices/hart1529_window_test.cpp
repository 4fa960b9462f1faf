// The Hart 1529 four-channel readout window.

#include "app/main_form.h"
#include "devices/readouts/hart1529_window.h"
#include "forms/forms.h"
#include "interface/select_units_window.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/fform_simulators.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_log.h"
#include "support/wait_until.h"
#include "locale_guard.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Hart1529Test : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        window = placeWindow<THART1529Window>(QStringLiteral("Hart 1529 Chub"), QStringLiteral("COM4"), &sim);
        ASSERT_NE(window, nullptr);
        answerDuringWaits(sim, window);
    }
    void duringWait() override
    {
        waitLog.record(window->port().bytesWritten());
        StartedProgramTest::duringWait();
    }
    void tick()
    {
        ASSERT_TRUE(answered(sim, *window));
        Clock::advanceMs(2000);
        window->Timer1Timer();
    }
    // The window's real timer is held while the dialog is open: on a slow machine its tick
    // would come in the dialog's event loop and poll a channel ahead of the test's ticks.
    void chooseUnitsWithTimerHeld(int row, int unit)
    {
        const bool polling = window->Timer1->enabled();
        window->Timer1->setEnabled(false);
        chooseUnitsInDialog(window, row, unit);
        window->Timer1->setEnabled(polling);
    }
    void cancelUnitsInDialog(int row)
    {
        QTimer::singleShot(0, SelectUnitsWindow, [] { SelectUnitsWindow->Button2Click(); });
        const QPoint at = window->grid->cellRect(2, row).center();
        window->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    QString cell(int col, int row) const { return window->StringGrid1->cells(col, row); }

    Hart1529Simulator sim;
    THART1529Window* window = nullptr;
    WaitLog waitLog;
};

TEST_F(Hart1529Test, StartSetsTheInstrumentUpThenQueriesTheChannelsInTurn)
{
    window->Button1Click();
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{2400, 8, 'N', 1}));
    EXPECT_EQ(window->Label11->caption(), QStringLiteral("COM4 Port OPEN"));
    ASSERT_EQ(window->StringGrid1->rowCount(), 5);
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(cell(0, row), QStringLiteral("CH %1").arg(row));
        EXPECT_EQ(cell(5, row), QStringLiteral("TRUE"));
    }
    // 50 ms after each set-up command.
    ASSERT_EQ(waitLog.waits().size(), 2u);
    EXPECT_EQ(waitLog.waits()[0].written, 13);   // "FORM:STAM ON" CR
    EXPECT_EQ(waitLog.waits()[1].written, 13 + 18);
    EXPECT_EQ(waitLog.waits()[1].atMs - waitLog.waits()[0].atMs, 50);
    ASSERT_TRUE(sim.waitForRequests(3));
    EXPECT_EQ(sim.requests(), (QList<QByteArray>{"FORM:STAM ON", "ROUT:SCAN 1,2,3,4", "*IDN?"}));
    EXPECT_TRUE(window->Timer1->enabled());

    tick();
    EXPECT_EQ(window->Label16->caption(), QStringLiteral("HART,1529,A1B2C3,1.21"));
    EXPECT_TRUE(window->identified());
    for (int i = 0; i < 4; ++i)
        tick();
    // Each query after its own channel's unit command; the reading's fields shown.
    EXPECT_EQ(sim.requests().mid(3, 4), (QList<QByteArray>{"UNIT:TEMP C", "MEAS? 1", "UNIT:TEMP C", "MEAS? 2"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("21.000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("C"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("24.000"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("4"));
    EXPECT_EQ(window->PollStep(), 0);
    EXPECT_EQ(window->StringGrid2->cells(1, 1), QStringLiteral("4"));
    EXPECT_EQ(window->StringGrid2->cells(1, 2), QStringLiteral("12:00:00"));
    EXPECT_EQ(window->StringGrid2->cells(1, 3), QStringLiteral("24.000"));
    EXPECT_EQ(window->StringGrid2->cells(1, 4), QStringLiteral("C"));
    EXPECT_EQ(window->StringGrid2->cells(1, 5), QString());
    EXPECT_EQ(window->Memo1->lines().toStringList().last(), QStringLiteral("4,12:00:00,24.000,C"));
    EXPECT_EQ(window->trendHistory().values(3)[99], 24.0);
}

TEST_F(Hart1529Test, EveryChannelIsReadInItsOwnUnitByAnInstrumentWithOneUnit)
{
    const LocaleGuard comma(QLatin1Char(','));
    window->Button1Click();
    tick();
    // Through the units dialog: CH 2 Fahrenheit, CH 3 Kelvin, CH 4 probe output.
    chooseUnitsInDialog(window, 2, 1);
    EXPECT_EQ(SelectUnitsWindow->Label2->caption(), QStringLiteral("CH 2"));
    chooseUnitsInDialog(window, 3, 2);
    chooseUnitsInDialog(window, 4, 3);
    EXPECT_EQ(window->ChannelUnits, (std::vector<int>{0, 1, 2, 3}));
    for (int i = 0; i < 9; ++i)
        tick();
    EXPECT_EQ(sim.read([](const Hart1529Instrument& m) { return m.measuredIn; }),
              (QHash<int, char>{{1, 'C'}, {2, 'F'}, {3, 'K'}, {4, 'P'}}));
    EXPECT_EQ(cell(1, 2), QStringLiteral("71,600"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("F"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("296,150"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("K"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("Probe"));
    EXPECT_TRUE(sim.requests().contains("SENS4:DATA?"));
    // The units dialog opened on a row's units: "P" is probe output.
    EXPECT_EQ(chooseUnitsInDialog(window, 4, 3), 3);

    // Cancel: no unit command for CH 2 any more.
    cancelUnitsInDialog(2);
    EXPECT_EQ(window->ChannelUnits[1], -1);
    // Over more than a round, so that some query of CH 2 follows a request
    // sent after the cancel, wherever the poll stood when it came.
    sim.clearRecords();
    for (int i = 0; i < 9; ++i)
        tick();
    ASSERT_TRUE(answered(sim, *window));
    const QList<QByteArray> heard = sim.requests();
    int queriesSeen = 0;
    for (qsizetype i = 1; i < heard.size(); ++i) {
        if (heard.at(i) != "MEAS? 2")
            continue;
        ++queriesSeen;
        EXPECT_FALSE(heard.at(i - 1).startsWith("UNIT:TEMP")) << i;
    }
    EXPECT_GT(queriesSeen, 0);
}

TEST_F(Hart1529Test, ASilentTickShowsTheAwaitedChannelMissingAndQueriesTheNext)
{
    window->Button1Click();
    tick();
    chooseUnitsWithTimerHeld(2, 3);   // CH 2 on probe output
    tick();                           // CH 1 read; CH 2 asked as data
    ASSERT_TRUE(answered(sim, *window));
    EXPECT_EQ(sim.requests().last(), QByteArray("SENS2:DATA?"));
    MainForm->Datalogger1Click();
    sim.setSilent(true);
    tick();   // CH 2's answer is lost
    ASSERT_TRUE(answered(sim, *window));
    sim.clearRecords();
    Clock::advanceMs(2000);
    window->Timer1Timer();
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("3"));
    EXPECT_EQ(window->PollStep(), 3);
    Clock::advanceMs(2000);
    window->Timer1Timer();
    EXPECT_EQ(cell(1, 4), QStringLiteral("-1000"));
    Clock::advanceMs(2000);
    window->Timer1Timer();   // CH 1 missing: CH 2, on probe output, is asked "MEAS? 2"
    Clock::advanceMs(2000);
    window->Timer1Timer();   // CH 2 missing
    ASSERT_TRUE(answered(sim, *window));
    EXPECT_TRUE(sim.requests().contains("MEAS? 2"));
    EXPECT_FALSE(sim.requests().contains("SENS2:DATA?"));
    EXPECT_TRUE(datalogger()->DataGrid->cells(1, 3).startsWith(QStringLiteral("-1000")));
    // The marker shows the channel queried next.
    EXPECT_EQ(window->PollStep(), 2);
}

TEST_F(Hart1529Test, AnInstrumentNotYetIdentifiedIsGivenTheTenSecondTimeOut)
{
    sim.setSilent(true);
    window->Button1Click();
    ASSERT_TRUE(sim.waitForRequests(3));
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_TRUE(window->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).isEmpty());
    Clock::advanceMs(2100);
    window->Timer1Timer();
    EXPECT_EQ(window->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(), 1);
    EXPECT_EQ(cell(1, 1), QStringLiteral("-1000"));
    ASSERT_TRUE(sim.waitForRequests(4));
    EXPECT_EQ(sim.requests().last(), QByteArray("*IDN?"));
    // Answered now: identified, and the cycle begins.
    sim.setSilent(false);
    sim.clearRecords();
    window->Button1Click();
    tick();
    EXPECT_TRUE(window->identified());
}

// ---------------------------------------------------------------- an instrument that answers as real ones do

TEST_F(Hart1529Test, AcknowledgedUnitCommandsLeaveEveryReadingInItsOwnRow)
{
    sim.setAcknowledgement("OK\r\n");
    window->Button1Click();
    tick();
    EXPECT_TRUE(window->identified());
    for (int i = 0; i < 8; ++i)
        tick();
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(cell(1, row), QStringLiteral("%1.000").arg(20 + row)) << row;
        EXPECT_EQ(cell(2, row), QStringLiteral("C")) << row;
    }
    // Read and shown as what they are.
    EXPECT_TRUE(window->Memo1->lines().toStringList().contains(QStringLiteral("OK")));
}

TEST_F(Hart1529Test, AReadingSlowerThanTheTickIsNeverFiledUnderTheNextChannel)
{
    window->Button1Click();
    tick();
    tick();   // CH 1 read, CH 2 asked
    ASSERT_TRUE(answered(sim, *window));
    // The instrument's answers wait until the test lets them go, however fast the machine.
    sim.holdReplies(true);
    sim.clearRecords();
    tick();   // CH 2 read, CH 3 asked: its reading comes after the next tick
    ASSERT_TRUE(sim.waitForRequests(2));
    Clock::advanceMs(2000);
    window->Timer1Timer();   // silent: CH 3 missing, CH 4 asked
    EXPECT_EQ(cell(1, 3), QStringLiteral("-1000"));
    ASSERT_TRUE(sim.waitUntilLineHeard());
    sim.releaseRepliesBefore(sim.requestsInAll());
    sim.holdReplies(false);
    ASSERT_TRUE(sim.waitForReplies(2));
    ASSERT_TRUE(answered(sim, *window));
    Clock::advanceMs(2000);
    window->Timer1Timer();   // CH 3's late reading, then CH 4's
    // The late reading names its channel: it fills its own row, and CH 4 is still awaited.
    EXPECT_EQ(cell(1, 3), QStringLiteral("23.000"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("24.000"));
    EXPECT_EQ(window->Label196->caption(), QStringLiteral("4"));
}

TEST_F(Hart1529Test, AProbeOutputChannelAskedForATemperatureAfterASilentTickShowsThatTemperature)
{
    window->Button1Click();
    chooseUnitsInDialog(window, 2, 3);   // CH 2 on probe output
    ASSERT_TRUE(answered(sim, *window));
    sim.setSilent(true);
    tick();   // identified; CH 1 asked, and its reading lost
    sim.setSilent(false);
    sim.clearRecords();
    Clock::advanceMs(2000);
    window->Timer1Timer();   // CH 1 silent: CH 2 asked "MEAS? 2"
    ASSERT_TRUE(answered(sim, *window));
    EXPECT_EQ(sim.requests().last(), QByteArray("MEAS? 2"));
    tick();
    // The reading's value and unit, never its channel number as a resistance.
    EXPECT_EQ(cell(1, 2), QStringLiteral("22.000"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("C"));
}

}
