#include "devices/baths/dravenor_liquid_bath_window.h"
#include "engine_window_test.h"
#include "locale_guard.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/ei_bisynch_simulator.h"
#include "sim/modbus_rtu_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {

using Protocol = BisynchModbusWindow::Protocol;

class DravenorBathTest : public EngineWindowTest {
protected:
    TDravenorLiquidBathWindow* placeOn(PtySimulator* sim)
    {
        return placeWindow<TDravenorLiquidBathWindow>(QStringLiteral("Dravenor Liquid Bath"), QStringLiteral("COM3"), sim);
    }
    // Started on a Modbus bath at setpoint 25 and 23.456, two reads done.
    TDravenorLiquidBathWindow* startOnModbus(ModbusRtuSimulator& sim)
    {
        sim.setFloat(0x8004, 25.0f);
        sim.setFloat(0x8002, 23.456f);
        TDravenorLiquidBathWindow* w = placeOn(&sim);
        w->Button9Click();
        cycle(w, 2);
        return w;
    }
};

TEST_F(DravenorBathTest, SpacesLeaveTheValueAndSetpointsAreWrittenAsEntered)
{
    LocaleGuard comma(QLatin1Char(','));
    writeFile(besideExecutable(QStringLiteral("EuroCoeffs.txt")), "0\r\n0\r\n2\r\n0\r\n");
    EiBisynchSimulator sim(" 2 3.5", "25.00");
    TDravenorLiquidBathWindow* w = placeOn(&sim);
    ASSERT_NE(w, nullptr);
    w->Button9Click();
    ASSERT_EQ(w->protocol(), Protocol::EiBisynch);
    EXPECT_EQ(w->Panel2->caption(), QStringLiteral("Dravenor Liquid Calibration Bath - Interface"));
    cycle(w, 3);
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("23,5"));
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("25,00"));

    const std::pair<const char*, QByteArray> setpoints[] = {
        {"-120,26", "-120.3"}, {"25", "25.00"}, {"1500,9", "1500"}, {"-50", "-50.00"}};
    for (const auto& [typed, written] : setpoints) {
        typeSetpointInDialog(w, QString::fromLatin1(typed));
        ASSERT_TRUE(waitUntil([&] { return sim.writes().size() > 0 && sim.writes().last() == written; }))
            << typed;
        EXPECT_EQ(logLines(w).last(), QStringLiteral("Sending setpoint"));
        fire(w, w->Timer1);
        EXPECT_EQ(logLines(w).last(), QStringLiteral("<ACK>"));
    }

    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Bath  Setpoint COM3"));
}

TEST_F(DravenorBathTest, WithNoPortOrNoAnswerTheProtocolStaysUnknownUntilAStartFindsIt)
{
    EiBisynchSimulator sim("23.5", "25.00");
    TDravenorLiquidBathWindow* w = placeOn(&sim);
    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/nonexistent/tty"));
    w->Button9Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{MessageTexts[14].current + "\n\nCOM3 (/nonexistent/tty): no such device"});
    // The log says it too, after what the start logged.
    const QStringList lines = logLines(w);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("=> Checking for BiSync"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("COM3 cannot be opened: /nonexistent/tty"))) << lines[1].toStdString();

    mapComNameForTest(QStringLiteral("COM3"), sim.devicePath());
    sim.setSilent(true);
    const qint64 before = Clock::monotonicMs();
    w->Button9Click();
    EXPECT_GE(Clock::monotonicMs() - before, 4000);
    EXPECT_EQ(logLines(w).last(), QStringLiteral("=> Modbus not found - interface start failed"));
    EXPECT_EQ(w->protocol(), Protocol::Unknown);
    EXPECT_FALSE(w->BlockTimer->enabled());

    sim.setSilent(false);
    // The probe waits on the program's clock: the bath's answer must be in before it ends.
    answerDuringWaits(sim, w);
    w->Button9Click();
    EXPECT_EQ(w->protocol(), Protocol::EiBisynch);
}

TEST_F(DravenorBathTest, ASilentBathCountsDownAndIsRestartedEveryTenSeconds)
{
    EiBisynchSimulator sim("23.5", "25.00");
    TDravenorLiquidBathWindow* w = placeOn(&sim);
    w->Button9Click();
    ASSERT_TRUE(sim.waitForReplies(2));
    sim.setSilent(true);
    cycle(w, 1);   // the first reply read, the next poll unanswered
    ASSERT_TRUE(waitUntil([&] { return sim.polls().size() == 3; }));
    w->Memo1->lines().clear();
    cycle(w, 5, 0);
    EXPECT_EQ(logLines(w), (QStringList{"Interface re-starting in: 00:00:08", "Interface re-starting in: 00:00:06",
                                        "Interface re-starting in: 00:00:04", "Interface re-starting in: 00:00:02",
                                        "Interface re-starting in: 00:00:00"}));
    cycle(w, 1, 0);
    EXPECT_EQ(logLines(w).last(), QStringLiteral("Restarted: 10:00:16"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("-1000"));
    // The restart's poll waits a tick on, once the answer given up on can no longer come.
    EXPECT_FALSE(waitUntil([&] { return sim.polls().size() == 4; }, 50));
    Clock::advanceMs(w->session().lateAnswerHoldMs());
    cycle(w, 1, 0);
    EXPECT_TRUE(waitUntil([&] { return sim.polls().size() == 4; }));
    EXPECT_EQ(*w->port().lineSettings(), (LineSettings{9600, 7, 'E', 1}));

    // A port that cannot be opened at these restarts is reported once.
    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/nonexistent/tty"));
    cycle(w, 20, 0);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{MessageTexts[14].current + "\n\nCOM3 (/nonexistent/tty): no such device"});
    mapComNameForTest(QStringLiteral("COM3"), sim.devicePath());
    sim.setSilent(false);
    cycle(w, 8);
    EXPECT_TRUE(w->running());
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("23.5"));
}

TEST_F(DravenorBathTest, OnModbusTheSetpointIsWrittenAsEnteredAndSurvivesTheWatchdog)
{
    writeFile(besideExecutable(QStringLiteral("EuroCoeffs.txt")), "0\r\n0\r\n2\r\n0\r\n");
    ModbusRtuSimulator sim;
    TDravenorLiquidBathWindow* w = startOnModbus(sim);
    ASSERT_EQ(w->protocol(), Protocol::ModbusRtu);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("25.00"));
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("23.46"));

    // Silent: countdown lines every tick, a restart after 10 s, and the setpoint kept.
    ASSERT_TRUE(waitUntil([w] { return w->port().bytesWaiting() > 0; }));
    sim.setSilent(true);
    cycle(w, 1);
    typeSetpointInDialog(w, QStringLiteral("50"));
    cycle(w, 1, 0);
    w->Memo1->lines().clear();
    cycle(w, 22, 0);
    EXPECT_TRUE(logLines(w).first().startsWith(QStringLiteral("Interface re-starting in: 00:00:09")));
    EXPECT_TRUE(log(w).contains(QStringLiteral("Restarted: ")));
    sim.setSilent(false);
    sim.clearRecords();
    for (int i = 0; i < 30 && w->StringGrid1->cells(1, 1) != QStringLiteral("50.00"); ++i)
        cycle(w, 1, 25);
    EXPECT_TRUE(sim.frames().contains(hex("01 10 80 04 00 02 04 42 48 00 00 07 F4")));
    EXPECT_FLOAT_EQ(sim.floatValue(0x8004), 50.0f);
    EXPECT_EQ(w->StringGrid1->cells(1, 1), QStringLiteral("50.00"));
}


// Replies whose CRC does not match answer nothing: no reading is taken from them, no
// other read goes out, and ten seconds on the rows show missing, in the datalogger too.
// Sound replies are read again after the restart.
TEST_F(DravenorBathTest, OnModbusRepliesThatFailTheirCrcAreNoAnswerAndTheRowsGoMissing)
{
    ModbusRtuSimulator sim;
    TDravenorLiquidBathWindow* w = startOnModbus(sim);
    ASSERT_EQ(w->protocol(), Protocol::ModbusRtu);
    ASSERT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("23.46"));

    sim.change([](ModbusRtuInstrument& m) { m.badCheck = true; });
    sim.setFloat(0x8002, 30.0f);
    for (int i = 0; i < 40 && !log(w).contains(QStringLiteral("Restarted: ")); ++i) {
        EXPECT_NE(w->StringGrid1->cells(1, 2), QStringLiteral("30.00"));
        cycle(w, 1, 100);
    }
    ASSERT_TRUE(log(w).contains(QStringLiteral("Restarted: ")));
    TDataloggerWindow* logger = datalogger();
    ASSERT_EQ(logger->liveChannelCount(), 2);
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(w->StringGrid1->cells(1, row), QStringLiteral("-1000")) << row;
        EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, row).toDouble(), -1000) << row;
    }

    sim.change([](ModbusRtuInstrument& m) { m.badCheck = false; });
    for (int i = 0; i < 40 && w->StringGrid1->cells(1, 2) != QStringLiteral("30.00"); ++i)
        cycle(w, 1, 100);
    EXPECT_EQ(w->StringGrid1->cells(1, 2), QStringLiteral("30.00"));
}
}
