// A slow Dravenor block's user-calibration table read in a program that goes on working:
// while the block answers every request 1.5 s late, a second block keeps being read and
// the datalogger keeps logging its run, and each row of the table holds its own value.

#include "devices/blocks/dravenor_block_window.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "sim/dravenor_block_simulator.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/late_replies.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Protocol = DravenorBlockSimulator::Protocol;

// Row r of the table holds (r - 1) * 1.5 + 0.25.
QString ownValue(int row)
{
    return QString::number(double(row - 1) * 1.5 + 0.25, 'f', 2);
}

class DravenorCalibrationTableTest : public StartedProgramTest {
protected:
    DravenorBlockWindow* start(DravenorBlockSimulator& sim, const char* port)
    {
        auto* window = dynamic_cast<DravenorBlockWindow*>(place(QStringLiteral("Dravenor Tollin-Block"), QString::fromLatin1(port), &sim));
        if (!window)
            return nullptr;
        answerDuringWaits(sim, window);
        window->startClicked();
        return window;
    }

    // From now on the slow block answers each request lateMs after it heard it, on the
    // program's clock: its replies wait until the program's time has come.
    void answerLate(int lateMs) { late.start(lateMs); }
    // What the program's waits let happen outside it: the slow block hears, and answers
    // what is due.
    void duringWait() override
    {
        StartedProgramTest::duringWait();
        answerWhatIsDue();
    }
    void answerWhatIsDue()
    {
        if (!late.started() || !slow)
            return;
        answered(slowSim, *slow);
        if (late.releaseDue())
            answered(slowSim, *slow);
    }

    DravenorBlockSimulator slowSim{Protocol::ModbusRtu};
    DravenorBlockSimulator otherSim{Protocol::ModbusRtu};
    DravenorBlockWindow* slow = nullptr;
    LateReplies late{slowSim};
};

TEST_F(DravenorCalibrationTableTest, ASlowBlocksTableIsReadWhileOtherWindowsAndTheDataloggerGoOn)
{
    slowSim.fillCalibrationTable();
    otherSim.setController(30, 20);
    DravenorBlockWindow* other = start(otherSim, "COM5");
    slow = start(slowSim, "COM6");
    ASSERT_TRUE(other && slow);
    ASSERT_EQ(other->protocol(), DetectedProtocol::ModbusRtu);
    ASSERT_EQ(slow->protocol(), DetectedProtocol::ModbusRtu);
    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);

    // The other block changes its readings all the time, so a reading shows as a new value.
    qint64 step = 0;
    const auto otherReading = [&] { return other->StringGrid1->cells(1, 1) + other->StringGrid1->cells(1, 2); };
    // Every timer of the program ticks at its interval, as far as a tenth of a second of
    // program time at a go tells; a tick that held the program for longer is followed by
    // the next at once.
    const int otherIntervalMs = other->ModbusTimer->interval();
    struct Ticking {
        Timer* timer;
        std::function<void()> tick;
        qint64 dueMs;
    };
    std::vector<Ticking> timers = {
        {other->ModbusTimer, [&] { other->ModbusTimerTimer(); }, 0},
        {slow->ModbusTimer, [&] { slow->ModbusTimerTimer(); }, 0},
        {logger->Timer1, [&] { logger->Timer1Timer(); }, 0},
    };
    for (Ticking& t : timers)
        t.dueMs = Clock::monotonicMs() + t.timer->interval();
    const auto run = [&](qint64 ms, const std::function<void()>& afterStep) {
        const qint64 end = Clock::monotonicMs() + ms;
        while (Clock::monotonicMs() < end) {
            ++step;
            otherSim.setController(30 + double(step) / 100, 20 + double(step) / 100);
            Clock::advanceMs(100);
            answerWhatIsDue();
            answered(otherSim, *other);
            for (Ticking& t : timers) {
                if (Clock::monotonicMs() < t.dueMs)
                    continue;
                if (t.timer->enabled())
                    t.tick();
                t.dueMs = Clock::monotonicMs() + t.timer->interval();
            }
            afterStep();
        }
    };
    run(5000, [] {});
    ASSERT_EQ(slow->StringGrid1->cells(1, 1), QStringLiteral("31.25"));
    ASSERT_NE(otherReading(), QString());

    // A run logs every 15 s, the other block its setpoint source and reference.
    clickLiveChannel(logger, 7, 1);
    clickLiveChannel(logger, 6, 2);
    startCalibrationRun(logger, {QStringLiteral("45"), QStringLiteral("50")}, QStringLiteral("25"),
                        QStringLiteral("Slow Table Run"));
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(" | ").toStdString();
    // When the last reading and the last scan came before the read begins.
    const qint64 scanMs = 15000;
    QString reading = otherReading();
    QString logged = logger->Label10->caption();
    qint64 lastReading = Clock::monotonicMs();
    qint64 lastLog = -1;
    run(scanMs + 1000, [&] {
        if (otherReading() != reading) {
            reading = otherReading();
            lastReading = Clock::monotonicMs();
        }
        if (logger->Label10->caption() != logged) {
            logged = logger->Label10->caption();
            lastLog = Clock::monotonicMs();
        }
    });
    ASSERT_GE(lastLog, 0) << "the run logged nothing";

    answerLate(1500);
    StringGrid* table = logger->CalCoeffGrid;
    const auto tableRead = [&] { return table->cells(2, 15) == ownValue(15); };
    slow->calibrationPage().CheckBox7->setChecked(true);
    const qint64 begun = Clock::monotonicMs();
    qint64 readingGap = 0;
    qint64 logGap = 0;
    qint64 readAt = -1;
    run(90000, [&] {
        const qint64 now = Clock::monotonicMs();
        if (readAt >= 0)
            return;
        if (otherReading() != reading) {
            reading = otherReading();
            readingGap = std::max(readingGap, now - lastReading);
            lastReading = now;
        }
        if (logger->Label10->caption() != logged) {
            logged = logger->Label10->caption();
            logGap = std::max(logGap, now - lastLog);
            lastLog = now;
        }
        if (tableRead()) {
            readAt = now;
            readingGap = std::max(readingGap, now - lastReading);
            logGap = std::max(logGap, now - lastLog);
        }
    });
    ASSERT_GE(readAt, 0) << "the table was never read";
    // Long enough for the log to show a gap, had the read held the program.
    EXPECT_GT(readAt - begun, scanMs + 1000);
    EXPECT_LE(readingGap, otherIntervalMs + 1000) << "the other block's readings stopped for " << readingGap << " ms";
    EXPECT_LE(logGap, scanMs + 1000) << "the datalogger logged nothing for " << logGap << " ms";
    for (int row = 1; row <= 15; ++row)
        EXPECT_EQ(table->cells(2, row).toStdString(), ownValue(row).toStdString()) << "row " << row;
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("warning")).isEmpty());
}

}
