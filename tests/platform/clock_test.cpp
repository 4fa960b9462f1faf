#include "platform/clock.h"
#include "platform/waits.h"
#include "support/test_environment.h"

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
