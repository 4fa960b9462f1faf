// A Dravenor Modbus block that turns slow once its user-calibration table read begins:
// from then on every request, the table's and the readings', is answered seconds late on
// the program's clock. A Modbus read's answer does not say which registers it holds, so
// an answer given up on too soon would be filed under the request after it: a parameter as
// "Proc Var", then the setpoint and the process value in each other's rows. Every row
// holds a value of its own, so any answer filed under another register shows. The same
// block turning slow while it only polls its setpoint and process value, answering two to
// seven of its waits late, keeps each reading in its row too.

#include "devices/blocks/dravenor_block_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/dravenor_block_simulator.h"
#include "support/late_replies.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using Protocol = DravenorBlockSimulator::Protocol;

const QString setpointValue = QStringLiteral("31.25");
const QString processValue = QStringLiteral("25.00");

// Row r of the table holds (r - 1) * 1.5 + 0.25: none of them the setpoint or the process value.
QString tableValue(int row)
{
    return QString::number(double(row - 1) * 1.5 + 0.25, 'f', 2);
}

class DravenorLateTableTest : public StartedProgramTest, public ::testing::WithParamInterface<int> {
protected:
    // From now on the block answers each request lateMs after it heard it, on the program's
    // clock.
    void answerLate(int lateMs) { late.start(lateMs); }
    void duringWait() override
    {
        StartedProgramTest::duringWait();
        answerWhatIsDue();
    }
    void answerWhatIsDue()
    {
        if (!window)
            return;
        // What the block answers at once waits at the port before the window's tick.
        answered(sim, *window);
        if (late.releaseDue())
            answered(sim, *window);
    }

    // The row of the datalogger's live grid whose name holds `name`; -1 when none does.
    int liveRow(const QString& name)
    {
        StringGrid* grid = datalogger()->DataGrid;
        for (int row = 1; row < grid->rowCount(); ++row)
            if (grid->cells(0, row).contains(name))
                return row;
        return -1;
    }
    // What the window's grid and the datalogger show in a row that is not its own reading.
    // A missing reading (-1000) and a row not yet read are no one else's value.
    QStringList strayValues()
    {
        QStringList stray;
        const auto own = [](const QString& shown, const QString& value) {
            return shown.isEmpty() || shown == value || shown.toDouble() == value.toDouble() || shown.toDouble() == -1000;
        };
        for (const auto& [row, name, value] :
             {std::tuple{1, QStringLiteral("Setpoint"), setpointValue}, {2, QStringLiteral("Proc Var"), processValue}}) {
            const QString shown = window->StringGrid1->cells(1, row);
            if (!own(shown, value))
                stray << QStringLiteral("%1 in the grid: %2").arg(name, shown);
            const int live = liveRow(name);
            if (live > 0 && !own(datalogger()->DataGrid->cells(1, live), value))
                stray << QStringLiteral("%1 in the datalogger: %2").arg(name, datalogger()->DataGrid->cells(1, live));
        }
        return stray;
    }
    // The block placed on COM5 and started, speaking Modbus RTU.
    void placeAndStart()
    {
        window = dynamic_cast<DravenorBlockWindow*>(place(QStringLiteral("Dravenor Tollin-Block"), QStringLiteral("COM5"), &sim));
        ASSERT_NE(window, nullptr);
        answerDuringWaits(sim, window);
        window->startClicked();
        ASSERT_EQ(window->protocol(), DetectedProtocol::ModbusRtu);
    }
    // The block's and the datalogger's ticks, a tenth of a second of program time at a go.
    void run(qint64 ms, const std::function<bool()>& done = [] { return false; })
    {
        const qint64 end = Clock::monotonicMs() + ms;
        while (Clock::monotonicMs() < end && !done()) {
            Clock::advanceMs(100);
            answerWhatIsDue();
            const qint64 now = Clock::monotonicMs();
            if (now >= blockDueMs_) {
                if (window->ModbusTimer->enabled())
                    window->ModbusTimerTimer();
                blockDueMs_ = now + window->ModbusTimer->interval();
            }
            if (now >= loggerDueMs_) {
                if (datalogger()->Timer1->enabled())
                    datalogger()->Timer1Timer();
                loggerDueMs_ = now + datalogger()->Timer1->interval();
            }
            stray_ << strayValues();
        }
    }

    DravenorBlockSimulator sim{Protocol::ModbusRtu};
    DravenorBlockWindow* window = nullptr;
    QStringList stray_;
    qint64 blockDueMs_ = 0;
    qint64 loggerDueMs_ = 0;
    LateReplies late{sim};
};

TEST_P(DravenorLateTableTest, EveryRegisterIsFiledUnderItsOwnRowInTheGridTheDataloggerAndTheTable)
{
    sim.fillCalibrationTable();
    ASSERT_NO_FATAL_FAILURE(placeAndStart());
    run(30000, [&] {
        const int setpointRow = liveRow(QStringLiteral("Setpoint"));
        const int processRow = liveRow(QStringLiteral("Proc Var"));
        return setpointRow > 0 && processRow > 0 && window->StringGrid1->cells(1, 1) == setpointValue
               && window->StringGrid1->cells(1, 2) == processValue
               && datalogger()->DataGrid->cells(1, setpointRow).toDouble() == setpointValue.toDouble()
               && datalogger()->DataGrid->cells(1, processRow).toDouble() == processValue.toDouble();
    });
    ASSERT_EQ(window->StringGrid1->cells(1, 1), setpointValue);
    ASSERT_EQ(window->StringGrid1->cells(1, 2), processValue);
    ASSERT_GT(liveRow(QStringLiteral("Proc Var")), 0);

    answerLate(GetParam());
    StringGrid* table = datalogger()->CalCoeffGrid;
    window->calibrationPage().CheckBox7->setChecked(true);
    run(150000, [&] { return !window->calibrationPage().CheckBox7->checked() && !window->calibrationPage().underway(); });
    ASSERT_FALSE(window->calibrationPage().underway());
    // The polling that follows, answered as late, for over a minute.
    run(70000);

    for (int row = 1; row <= 15; ++row)
        EXPECT_EQ(table->cells(2, row).toStdString(), tableValue(row).toStdString()) << "row " << row;
    stray_.removeDuplicates();
    EXPECT_TRUE(stray_.isEmpty()) << stray_.join(QLatin1String(", ")).toStdString();
    // The readings went on, each in its own row.
    EXPECT_EQ(window->StringGrid1->cells(1, 1), setpointValue);
    EXPECT_EQ(window->StringGrid1->cells(1, 2), processValue);
}

class DravenorLateReadingsTest : public DravenorLateTableTest {};

// A block that answered at once begins to answer between two and seven of its waits late:
// the watchdog restarts the window, whose first read is the setpoint's, while the process
// value's answer is on its way. That answer is owed until it comes; forgotten a little
// before, it is filed as the setpoint, and each row shows the other's value. Later than it
// is owed (over five waits, before the block has shown it takes that long), it comes to the
// same question asked again, and neither copy of that is filed in the other row.
TEST_P(DravenorLateReadingsTest, EveryReadingStaysInItsRow)
{
    sim.setController(setpointValue.toDouble(), processValue.toDouble());
    ASSERT_NO_FATAL_FAILURE(placeAndStart());
    run(30000, [&] {
        return window->StringGrid1->cells(1, 1) == setpointValue && window->StringGrid1->cells(1, 2) == processValue;
    });
    ASSERT_EQ(window->StringGrid1->cells(1, 1), setpointValue);
    ASSERT_EQ(window->StringGrid1->cells(1, 2), processValue);

    answerLate(GetParam());
    run(150000);
    stray_.removeDuplicates();
    EXPECT_TRUE(stray_.isEmpty()) << stray_.join(QLatin1String(", ")).toStdString();
    EXPECT_GT(window->Memo1->lines().toStringList().filter(QStringLiteral("Restarted: ")).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(AnswersLate, DravenorLateReadingsTest, ::testing::Values(21000, 24000, 28000, 34000, 41000, 55000, 70000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

INSTANTIATE_TEST_SUITE_P(AnswersLate, DravenorLateTableTest, ::testing::Values(2000, 2500, 3000, 4000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

}
