#include "platform/clock.h"
#include "platform/waits.h"
#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

class ClockTest : public ProgramTest {};

TEST_F(ClockTest, DayCountIsDaysSince1899December30)
{
    EXPECT_DOUBLE_EQ(dayCountFromDateTime(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(dayCountFromDateTime(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(dayCountFromDateTime(2000, 1, 1, 12), 36526.5);
    const auto p = dateTimeFromDayCount(36526.5);
    EXPECT_EQ(p.year, 2000);
    EXPECT_EQ(p.hour, 12);
    // A fraction a hair below the next day rounds to midnight, not 23:59:59.999.
    const auto q = dateTimeFromDayCount(36527.0 - 1e-10);
    EXPECT_EQ(q.day, 2);
    EXPECT_EQ(q.hour, 0);
}

TEST_F(ClockTest, ManualTimeMovesOnlyWhenAdvancedOrWaited)
{
    const double start = Clock::now();
    const qint64 mono = Clock::monotonicMs();
    EXPECT_EQ(Clock::now(), start);
    Clock::advanceMs(10000);
    EXPECT_EQ(Clock::monotonicMs() - mono, 10000);
    EXPECT_NEAR((Clock::now() - start) * 86400.0, 10.0, 1e-6);
    sleepMs(500);
    pumpMessagesFor(250);
    EXPECT_EQ(Clock::monotonicMs() - mono, 10750);
}

// On real time a pumped wait lasts the time asked and runs what comes due meanwhile:
// a timer of another window, and one that falls due just before the wait ends.
TEST_F(ClockTest, RealTimePumpRunsWhatComesDueAndLastsTheTimeAsked)
{
    Clock::setReal();
    bool early = false;
    bool late = false;
    QTimer::singleShot(20, [&early] { early = true; });
    QTimer::singleShot(110, [&late] { late = true; });
    QElapsedTimer waited;
    waited.start();
    pumpMessagesFor(150);
    EXPECT_GE(waited.elapsed(), 150);
    EXPECT_TRUE(early);
    EXPECT_TRUE(late);
    // No time asked: what is waiting still runs, and the wait returns at once.
    bool posted = false;
    QTimer::singleShot(0, [&posted] { posted = true; });
    pumpMessagesFor(0);
    EXPECT_TRUE(posted);
}
