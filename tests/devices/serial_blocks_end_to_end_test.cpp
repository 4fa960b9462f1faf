// The serial dry blocks as a technician uses them: each placed from the palette or, when
// the palette does not offer it, opened from an interface file, started against its simulator, its rows collected by the datalogger, a setpoint typed
// into the setpoint dialog and one sent by a running test.

#include "app/main_form.h"
#include "devices/common/frames/instrument_window.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "sim/jofra_simulator.h"
#include "sim/tecal700_simulator.h"
#include "sim/text_block_simulator.h"
#include "support/bench_file.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct BlockCase {
    const char* name;
    const char* deviceName;   // the device name the palette or an interface file gives
    bool onPalette;           // else it opens only from an interface file
    const char* className;
    const char* groupPrefix;  // the datalogger's group label
    bool tipsFollowFrame;     // the frame's tips button builds and removes its tips
    std::function<std::unique_ptr<SetpointSimulator>()> simulator;
};

const BlockCase blockCases[] = {
    {"Selbryn", "Dravenor Selbryn", true, "TSelbrynWindow", " Block  ", true,
     [] {
         auto sim = std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::Selbryn, 21.5, 20);
         sim->setAcknowledges(true);
         return sim;
     }},
    {"Techne", "Techne Block", false, "TTechneBlockWindow", " Block  ", true,
     [] { return std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::Techne, 21.5, 20); }},
    {"AslB", "ASL Bxxx Block", true, "TASLBxxxWindow", " ASL Block  ", false,
     [] {
         auto sim = std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::AslB, 21.5, 20);
         sim->setAcknowledges(true);
         return sim;
     }},
    {"Tecal700", "Techne Tecal 700", false, "TTecal700Window", " Block  ", false,
     [] { return std::make_unique<Tecal700Simulator>(21.5, 20); }},
    {"Jofra", "Jofra ETC/CTC/ITC Calibration Block", false, "TJofraCTCWindow", " Block  ", false,
     [] { return std::make_unique<JofraSimulator>(21.5, 20); }},
    {"WikaCtd9300", "WIKA CTD9300", false, "TWIKACTD9300Window", " Bath  ", false,
     [] { return std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::WikaCtd9300, 21.5, 20); }},
    {"Druck", "Druck DBC Calibration Block", false, "TDruckDBCWindow", " Block  ", false,
     [] { return std::make_unique<TextBlockSimulator>(TextBlockSimulator::Model::DruckDbc, 21.5, 20); }},
};

class SerialBlockEndToEndTest : public StartedProgramTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        sim.reset();
    }
    // The block's ticks and the datalogger's run loop for ms of program time, until done.
    bool runUntil(InstrumentWindow* window, const std::function<bool()>& done)
    {
        for (int i = 0; i < 60 && !done(); ++i) {
            runWindow(window, 1000);
            answered(*sim, *window);
            // The window's own timers (the wait for a setpoint's answer) tick as often.
            for (QObject* child : window->findChildren<QObject*>())
                if (auto* timer = dynamic_cast<Timer*>(child);
                    timer && timer != window->pollTimer && timer->enabled() && timer->onTimer)
                    timer->onTimer();
            if (datalogger()->Timer1->enabled())
                datalogger()->Timer1Timer();
        }
        return done();
    }
    // The block's window on COM5, its line served by the simulator.
    InstrumentWindow* open(const BlockCase& c)
    {
        const QString device = QString::fromLatin1(c.deviceName);
        if (c.onPalette)
            return dynamic_cast<InstrumentWindow*>(place(device, QStringLiteral("COM5"), sim.get()));
        if (!loadBenchFile(*selector(), QStringLiteral("block.int"), {{c.deviceName, "COM5", sim.get()}}))
            return nullptr;
        MainForm->Datalogger1Click();
        return dynamic_cast<InstrumentWindow*>(MainForm->findChildByCaption(device + QStringLiteral(" on COM5")));
    }
    std::unique_ptr<SetpointSimulator> sim;
};

TEST_P(SerialBlockEndToEndTest, RowsReachTheDataloggerAndSetpointsReachTheBlock)
{
    const BlockCase& c = GetParam();
    sim = c.simulator();
    ASSERT_TRUE(sim->isOpen());
    InstrumentWindow* window = open(c);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->className(), QString::fromLatin1(c.className));
    // A setpoint's acknowledgement is in the port before the window's wait for it ends.
    answerDuringWaits(*sim, window);
    window->startClicked();
    ASSERT_TRUE(window->running());

    TDataloggerWindow* logger = datalogger();
    const QString prefix = QString::fromLatin1(c.groupPrefix);
    ASSERT_TRUE(runUntil(window, [&] {
        return logger->liveChannelCount() == 2 && logger->DataGrid->cells(1, 2).toDouble() == 21.5;
    })) << logger->DataGrid->cells(1, 2).toStdString();
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1") + prefix + QStringLiteral("Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2") + prefix + QStringLiteral("Proc Var COM5"));

    typeSetpointInDialog(window, QStringLiteral("37.5"));
    EXPECT_TRUE(runUntil(window, [&] { return sim->setpoint() == 37.5; })) << sim->setpoint();

    clickLiveChannel(logger, 7, 1);
    clickLiveChannel(logger, 6, 2);
    ASSERT_EQ(logger->SetpointChannel, 1);
    startCalibrationRun(logger, {QStringLiteral("45"), QStringLiteral("50")}, QStringLiteral("25"), QString::fromLatin1(c.name) + " Run");
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(" | ").toStdString();
    EXPECT_TRUE(runUntil(window, [&] { return sim->setpoint() == 45; })) << sim->setpoint();
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("warning")).isEmpty());

    MainForm->ToolButton2Click();
    EXPECT_EQ(window->balloonTips() != nullptr, c.tipsFollowFrame);
    MainForm->ToolButton2Click();
    EXPECT_EQ(window->balloonTips(), nullptr);
}

// Replies that come late and in pieces are put together across the window's ticks.
TEST_P(SerialBlockEndToEndTest, LateRepliesInPiecesAreAssembled)
{
    const BlockCase& c = GetParam();
    sim = c.simulator();
    ASSERT_TRUE(sim->isOpen());
    sim->setReplyDelay(30);
    // In two or three pieces: the program's clock runs a tick ahead of each, and the
    // quickest watchdog here is five seconds.
    sim->setReplySplit(8, 20);
    InstrumentWindow* window = open(c);
    ASSERT_NE(window, nullptr);
    answerDuringWaits(*sim, window);
    window->startClicked();
    EXPECT_TRUE(runUntil(window, [&] { return window->grid->cells(1, 2).toDouble() == 21.5; }))
        << window->grid->cells(1, 2).toStdString();
    EXPECT_TRUE(window->grid->cells(1, 1).isEmpty() || window->grid->cells(1, 1).toDouble() == 20)
        << window->grid->cells(1, 1).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Blocks, SerialBlockEndToEndTest, ::testing::ValuesIn(blockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

}
