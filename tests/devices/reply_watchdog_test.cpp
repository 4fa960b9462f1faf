/*
 * Checks when the wait for a reply runs out, moving the program clock by hand, and which steps a
 * poll cycle visits when a predicate leaves some out.
 */
#include "devices/common/engine/poll_cycle.h"
#include "devices/common/engine/reply_watchdog.h"
#include "platform/clock.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

class ReplyWatchdogTest : public ProgramTest {};

TEST_F(ReplyWatchdogTest, ExpiresOnlyStrictlyAfterItsTimeOnTheProgramClock)
{
    ReplyWatchdog w(10000);
    EXPECT_TRUE(w.expired());   // nothing was ever sent
    Clock::advanceMs(5);
    w.stamp();
    EXPECT_EQ(w.lastSendTime(), Clock::now());
    Clock::advanceMs(9999);
    EXPECT_FALSE(w.expired());
    EXPECT_EQ(w.remainingMs(), 1);
    // Now 9999 + 1 = 10000 ms have passed since the stamp, which equals the limit and still counts
    // as in time.
    Clock::advanceMs(1);
    EXPECT_FALSE(w.expired());
    Clock::advanceMs(1);
    EXPECT_TRUE(w.expired());
    EXPECT_EQ(w.remainingMs(), 0);
    w.stamp();
    EXPECT_FALSE(w.expired());
}

TEST(PollCycle, WrapsAndSkipsStepsLeftOut)
{
    PollCycle c(4);
    bool useThird = false;
    // Captured by reference, so setting useThird later brings step 2 back without another setSkip.
    c.setSkip([&](int step) { return step == 2 && !useThird; });
    std::vector<int> steps;
    for (int i = 0; i < 6; ++i) {
        steps.push_back(c.step());
        c.advance();
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 3, 0, 1, 3}));
    useThird = true;
    c.reset();
    c.advance();
    c.advance();
    EXPECT_EQ(c.step(), 2);
}
