// The Dravenor blocks as a technician uses them: the Tollin and Sarnel blocks placed from
// the palette, the black-body source opened from an interface file; each started against
// its simulator in either protocol, its rows collected by the datalogger, a setpoint typed
// into the setpoint dialog and one sent by a running test.

#include "app/main_form.h"
#include "devices/blocks/dravenor_block_window.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "sim/dravenor_block_simulator.h"
#include "support/bench_file.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Protocol = DravenorBlockSimulator::Protocol;

struct DravenorCase {
    const char* name;
    const char* deviceName;
    bool onPalette;   // else it opens only from an interface file
    const char* className;
    int rows;
    Protocol protocol;
};

const DravenorCase cases[] = {
    {"TollinEiBisynch", "Dravenor Tollin-Block", true, "TDravenorBathWindow", 2, Protocol::EiBisynch},
    {"TollinModbus", "Dravenor Tollin-Block", true, "TDravenorBathWindow", 2, Protocol::ModbusRtu},
    {"SarnelEiBisynch", "Dravenor Sarnel-Block", true, "TDravenorBathWindowS", 3, Protocol::EiBisynch},
    {"SarnelModbus", "Dravenor Sarnel-Block", true, "TDravenorBathWindowS", 3, Protocol::ModbusRtu},
    {"BlackBodyEiBisynch", "Dravenor Black Body Source", false, "TDravenorBlackBodyWindow", 3, Protocol::EiBisynch},
    {"BlackBodyModbus", "Dravenor Black Body Source", false, "TDravenorBlackBodyWindow", 3, Protocol::ModbusRtu},
};

class DravenorBlocksEndToEndTest : public StartedProgramTest, public ::testing::WithParamInterface<DravenorCase> {
protected:
    // The block's ticks, its own timers and the datalogger's run loop, a second of program
    // time at a go, until done.
    bool runUntil(DravenorBlockWindow* window, const std::function<bool()>& done)
    {
        for (int i = 0; i < 60 && !done(); ++i) {
            runWindow(window, 1000, 500);
            answered(sim, *window);
            for (Timer* timer : {window->Timer1, window->Timer2})
                if (timer && timer->enabled())
                    timer->onTimer();
            if (datalogger()->Timer1->enabled())
                datalogger()->Timer1Timer();
        }
        return done();
    }
    DravenorBlockWindow* open(const DravenorCase& c)
    {
        const QString device = QString::fromLatin1(c.deviceName);
        if (c.onPalette)
            return dynamic_cast<DravenorBlockWindow*>(place(device, QStringLiteral("COM5"), &sim));
        if (!loadBenchFile(*selector(), QStringLiteral("block.int"), {{c.deviceName, "COM5", &sim}}))
            return nullptr;
        MainForm->Datalogger1Click();
        return dynamic_cast<DravenorBlockWindow*>(MainForm->findChildByCaption(device + QStringLiteral(" on COM5")));
    }
    // Started against the simulator, its rows live in the datalogger.
    DravenorBlockWindow* startLive(const DravenorCase& c)
    {
        sim.setProtocol(c.protocol);
        sim.setController(20, 21.5);
        sim.setIndicator(21.25);
        DravenorBlockWindow* window = open(c);
        if (!window)
            return nullptr;
        answerDuringWaits(sim, window);
        window->startClicked();
        TDataloggerWindow* logger = datalogger();
        if (!runUntil(window, [&] { return logger->liveChannelCount() == c.rows && logger->DataGrid->cells(1, 2).toDouble() == 21.5; }))
            return nullptr;
        return window;
    }
    static int restarts(DravenorBlockWindow* window)
    {
        return int(window->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size());
    }
    double blockSetpoint(Protocol protocol)
    {
        return protocol == Protocol::ModbusRtu ? double(sim.modbusSetpoint()) : sim.bisynchSetpoint().toDouble();
    }

    DravenorBlockSimulator sim;
};

TEST_P(DravenorBlocksEndToEndTest, RowsReachTheDataloggerAndSetpointsReachTheBlock)
{
    const DravenorCase& c = GetParam();
    sim.setProtocol(c.protocol);
    sim.setController(20, 21.5);
    sim.setIndicator(21.25);
    DravenorBlockWindow* window = open(c);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->className(), QString::fromLatin1(c.className));
    EXPECT_FALSE(window->running());
    answerDuringWaits(sim, window);
    window->startClicked();
    ASSERT_TRUE(window->running());
    EXPECT_EQ(window->protocol() == DetectedProtocol::ModbusRtu, c.protocol == Protocol::ModbusRtu);

    TDataloggerWindow* logger = datalogger();
    ASSERT_TRUE(runUntil(window, [&] {
        return logger->liveChannelCount() == c.rows && logger->DataGrid->cells(1, 2).toDouble() == 21.5
               && logger->DataGrid->cells(1, c.rows).toDouble() == (c.rows == 3 ? 21.25 : 21.5);
    })) << logger->DataGrid->cells(1, 2).toStdString();
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Block  Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Block  Proc Var COM5"));
    if (c.rows == 3) {
        EXPECT_EQ(logger->DataGrid->cells(0, 3), QStringLiteral("3 Block  Indicator COM5"));
    }

    typeSetpointInDialog(window, QStringLiteral("37.5"));
    EXPECT_TRUE(runUntil(window, [&] { return blockSetpoint(c.protocol) == 37.5; })) << blockSetpoint(c.protocol);

    clickLiveChannel(logger, 7, 1);
    clickLiveChannel(logger, 6, 2);
    ASSERT_EQ(logger->SetpointChannel, 1);
    startCalibrationRun(logger, {QStringLiteral("45"), QStringLiteral("50")}, QStringLiteral("25"),
                        QString::fromLatin1(c.name) + " Run");
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(runUntil(window, [&] { return blockSetpoint(c.protocol) == 45; })) << blockSetpoint(c.protocol);
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("warning")).isEmpty());
}

// Every reply starts failing its check (EI-Bisynch BCC, Modbus CRC): none of them is a
// reply, so after the time-out the rows go missing in the grid and the datalogger and the
// window restarts; the readings the bad replies carry are never shown.
TEST_P(DravenorBlocksEndToEndTest, RepliesThatFailTheirCheckAreNoRepliesAndTheRowsGoMissing)
{
    const DravenorCase& c = GetParam();
    DravenorBlockWindow* window = startLive(c);
    ASSERT_NE(window, nullptr);
    TDataloggerWindow* logger = datalogger();
    sim.setBadCheck(true);
    sim.setController(25, 26.5);
    EXPECT_TRUE(runUntil(window, [&] {
        return restarts(window) > 0 && window->StringGrid1->cells(1, 2) == QStringLiteral("-1000")
               && logger->DataGrid->cells(1, 2).toDouble() == -1000;
    })) << window->StringGrid1->cells(1, 2).toStdString();
    for (int row = 1; row <= c.rows; ++row)
        EXPECT_EQ(window->StringGrid1->cells(1, row), QStringLiteral("-1000")) << row;

    sim.setBadCheck(false);
    EXPECT_TRUE(runUntil(window, [&] { return logger->DataGrid->cells(1, 2).toDouble() == 26.5; }));
}

INSTANTIATE_TEST_SUITE_P(Blocks, DravenorBlocksEndToEndTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<DravenorCase>& info) { return std::string(info.param.name); });

// The blocks with an indicator beside the controller.
class IndicatorBlocksEndToEndTest : public DravenorBlocksEndToEndTest {};

// Only the indicator falls silent: each time-out shows its row missing and restarts, while
// the controller's rows keep the readings the controller goes on giving, in the grid and
// in the datalogger.
TEST_P(IndicatorBlocksEndToEndTest, OnlyTheSilentIndicatorsRowGoesMissing)
{
    const DravenorCase& c = GetParam();
    DravenorBlockWindow* window = startLive(c);
    ASSERT_NE(window, nullptr);
    TDataloggerWindow* logger = datalogger();
    sim.setIndicatorSilent(true);
    sim.setController(22, 23.5);
    QStringList controllerMissing;
    // An indicator that answered before and falls silent is owed a whole wait again at every
    // give-up: its answer may only be late, so a restart comes after two waits.
    for (int tick = 0; tick < 240 && restarts(window) < 2; ++tick) {
        runWindow(window, 500, 500);
        answered(sim, *window);
        for (int row = 1; row <= 2; ++row)
            if (window->StringGrid1->cells(1, row) == QStringLiteral("-1000")
                || logger->DataGrid->cells(1, row).toDouble() == -1000)
                controllerMissing << QStringLiteral("row %1 at tick %2").arg(row).arg(tick);
    }
    EXPECT_EQ(restarts(window), 2);
    EXPECT_EQ(window->StringGrid1->cells(1, 3), QStringLiteral("-1000"));
    EXPECT_EQ(logger->DataGrid->cells(1, 3).toDouble(), -1000);
    EXPECT_EQ(window->StringGrid1->cells(1, 1), QStringLiteral("22.00"));
    EXPECT_EQ(window->StringGrid1->cells(1, 2), QStringLiteral("23.50"));
    EXPECT_TRUE(controllerMissing.isEmpty()) << controllerMissing.join(QLatin1String(", ")).toStdString();

    sim.setIndicatorSilent(false);
    EXPECT_TRUE(runUntil(window, [&] { return logger->DataGrid->cells(1, 3).toDouble() == 21.25; }));
}

INSTANTIATE_TEST_SUITE_P(Blocks, IndicatorBlocksEndToEndTest, ::testing::Values(cases[2], cases[3], cases[4], cases[5]),
                         [](const ::testing::TestParamInfo<DravenorCase>& info) { return std::string(info.param.name); });

}
