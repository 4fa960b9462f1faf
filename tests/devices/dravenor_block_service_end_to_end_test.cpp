// The datalogger's block-service panel working through real Dravenor block windows: the
// panel's buttons tick the windows' request boxes, each window carries them out in its
// Modbus cycle after a setpoint reading, and what the blocks answer comes back into the
// datalogger. A block speaking EI-Bisynch leaves its boxes ticked.

#include "devices/blocks/dravenor_block_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "services/frame_state.h"
#include "sim/dravenor_block_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Protocol = DravenorBlockSimulator::Protocol;

constexpr quint16 serialNumberRegister = 4096;
// "Adjust Point 1", the first row of the parameter table: parameter 563.
constexpr quint16 adjustPoint1 = 0x8000 + 2 * 563;

void setFloat(DravenorBlockSimulator& sim, quint8 unit, quint16 address, float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    sim.setModbusRegister(unit, address, quint16(bits >> 16));
    sim.setModbusRegister(unit, quint16(address + 1), quint16(bits & 0xFFFF));
}

class DravenorBlockServiceTest : public StartedProgramTest {
protected:
    struct Bench {
        DravenorBlockWindow* window;
        DravenorBlockSimulator* sim;
    };

    void SetUp() override
    {
        StartedProgramTest::SetUp();
        // The panel and the windows' "Cal" buttons come with the link edition.
        LinkEnabled = true;
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        LinkEnabled = false;
    }

    DravenorBlockWindow* start(DravenorBlockSimulator& sim, const QString& device, const QString& port)
    {
        auto* window = dynamic_cast<DravenorBlockWindow*>(place(device, port, &sim));
        if (!window)
            return nullptr;
        answerDuringWaits(sim, window);
        window->startClicked();
        benches.push_back({window, &sim});
        return window;
    }
    // Every block's ticks, a second of program time at a go, until done.
    bool runUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 30 && !done(); ++i)
            for (const Bench& bench : benches) {
                runWindow(bench.window, 1000, 500);
                answered(*bench.sim, *bench.window);
            }
        return done();
    }
    CheckBox* box(DravenorBlockWindow* window, const char* name)
    {
        return window->component<CheckBox>(QString::fromLatin1(name));
    }

    std::vector<Bench> benches;
};

TEST_F(DravenorBlockServiceTest, ThePanelsRequestsAreCarriedOutByTheBlocksInModbusMode)
{
    DravenorBlockSimulator tollinSim(Protocol::ModbusRtu);
    DravenorBlockSimulator sarnelSim(Protocol::ModbusRtu);
    DravenorBlockWindow* tollin = start(tollinSim, QStringLiteral("Dravenor Tollin-Block"), QStringLiteral("COM5"));
    DravenorBlockWindow* sarnel = start(sarnelSim, QStringLiteral("Dravenor Sarnel-Block"), QStringLiteral("COM6"));
    ASSERT_TRUE(tollin && sarnel);
    ASSERT_EQ(tollin->protocol(), DetectedProtocol::ModbusRtu);
    ASSERT_EQ(sarnel->protocol(), DetectedProtocol::ModbusRtu);
    EXPECT_TRUE(tollin->Button10->isVisibleTo(tollin));
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);

    // A new serial number, 123456.78, written to both controllers.
    logger->Controller->setChecked(true);
    logger->Edit39->setText(QStringLiteral("123456"));
    logger->Edit40->setText(QStringLiteral("78"));
    logger->SendButtonClick();
    EXPECT_TRUE(box(tollin, "CheckBox3")->checked());
    const auto written = [&](DravenorBlockSimulator& sim, quint8 unit) {
        return sim.modbusRegister(unit, serialNumberRegister) == 1234
               && sim.modbusRegister(unit, serialNumberRegister + 1) == 5678;
    };
    ASSERT_TRUE(runUntil([&] { return written(tollinSim, 1) && written(sarnelSim, 1); }));
    EXPECT_FALSE(box(tollin, "CheckBox3")->checked());
    EXPECT_FALSE(box(sarnel, "CheckBox3")->checked());

    // Read back. A box is taken at once, its answer read at the window's ticks after.
    const auto done = [&](DravenorBlockWindow* window, const char* name) {
        return !box(window, name)->checked() && !window->calibrationPage().underway();
    };
    logger->RequestButtonClick();
    ASSERT_TRUE(runUntil([&] { return done(tollin, "CheckBox1") && done(sarnel, "CheckBox1"); }));
    EXPECT_EQ(logger->Edit38->text(), QStringLiteral("12345678"));

    // The Sarnel's indicator, at unit 2, has a number of its own; the Tollin has no indicator
    // and leaves the request alone.
    sarnelSim.setModbusRegister(2, serialNumberRegister, 42);
    sarnelSim.setModbusRegister(2, serialNumberRegister + 1, 7);
    logger->Indicator->setChecked(true);
    logger->RequestButtonClick();
    ASSERT_TRUE(runUntil([&] { return done(sarnel, "CheckBox2"); }));
    EXPECT_EQ(logger->Edit38->text(), QStringLiteral("00420007"));
    EXPECT_TRUE(box(tollin, "CheckBox2")->checked());

    // The controllers' parameter tables, while the cycle goes on storing readings.
    setFloat(tollinSim, 1, adjustPoint1, 1.25f);
    setFloat(sarnelSim, 1, adjustPoint1, 1.25f);
    logger->Controller->setChecked(true);
    logger->CalCoeffsButtonClick();
    EXPECT_TRUE(logger->WaitLabel->isVisibleTo(logger->Panel19));
    // Each table is read through its window's ticks: the box is taken at once, the rows come after.
    const auto tableRead = [&](DravenorBlockWindow* window) {
        return !box(window, "CheckBox7")->checked() && !window->calibrationPage().underway();
    };
    ASSERT_TRUE(runUntil([&] { return tableRead(tollin) && tableRead(sarnel); }));
    EXPECT_EQ(logger->CalCoeffGrid->cells(0, 1), QStringLiteral("Adjust Point 1"));
    EXPECT_EQ(logger->CalCoeffGrid->cells(1, 1), QStringLiteral("563"));
    EXPECT_EQ(logger->CalCoeffGrid->cells(2, 1), QStringLiteral("1.25"));
    EXPECT_EQ(logger->CalCoeffGrid->cells(0, 15), QStringLiteral("Derivative Time"));
    EXPECT_FALSE(logger->WaitLabel->isVisibleTo(logger->Panel19));

    // The blocks went on polling throughout.
    tollinSim.setController(40, 39.5);
    EXPECT_TRUE(runUntil([&] { return tollin->StringGrid1->cells(1, 2) == QStringLiteral("39.50"); }));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(" | ").toStdString();
}

TEST_F(DravenorBlockServiceTest, ABlockSpeakingEiBisynchLeavesItsBoxesTicked)
{
    DravenorBlockSimulator sim(Protocol::EiBisynch);
    DravenorBlockWindow* tollin = start(sim, QStringLiteral("Dravenor Tollin-Block"), QStringLiteral("COM5"));
    ASSERT_NE(tollin, nullptr);
    ASSERT_EQ(tollin->protocol(), DetectedProtocol::EiBisynch);
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    logger->Controller->setChecked(true);
    logger->RequestButtonClick();
    logger->CalCoeffsButtonClick();

    const int pollsBefore = int(sim.polls().size());
    ASSERT_TRUE(runUntil([&] { return int(sim.polls().size()) >= pollsBefore + 4; }));
    EXPECT_TRUE(box(tollin, "CheckBox1")->checked());
    EXPECT_TRUE(box(tollin, "CheckBox7")->checked());
    EXPECT_TRUE(sim.modbusFrames().isEmpty());
}

}
