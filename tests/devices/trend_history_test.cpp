/*
 * Checks the buffer behind a trend graph: how points and times shift in, how the scroll counter
 * wraps, and which changes of row count keep the values.
 */
#include "devices/common/widgets/trend_history.h"

#include <gtest/gtest.h>

TEST(TrendHistory, PointsShiftInFromTheRightWithTheirTime)
{
    TrendHistory h;
    h.setRowCount(2);
    h.addPoint({1.0, 10.0}, 0.25);
    h.addPoint({2.0, 20.0}, 0.5);
    EXPECT_EQ(h.values(0)[99], 2.0);
    EXPECT_EQ(h.values(0)[98], 1.0);
    EXPECT_EQ(h.values(0)[97], 0.0);
    EXPECT_EQ(h.values(1)[99], 20.0);
    EXPECT_EQ(h.times()[99], 0.5);
    EXPECT_EQ(h.times()[98], 0.25);
    // A row without a new value repeats its last point.
    h.addPoint({3.0}, 0.75);
    EXPECT_EQ(h.values(1)[99], 20.0);
    EXPECT_EQ(h.values(1)[98], 20.0);
}

// After n points, n at least 1, the counter is (n - 1) % 20 + 1: the 20th gives 20, the 21st and
// 41st give 1.
TEST(TrendHistory, ScrollCounterRunsOneToTwenty)
{
    TrendHistory h;
    h.setRowCount(1);
    EXPECT_EQ(h.scrollCounter(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 41; ++i) {
        h.addPoint({0.0}, 0);
        seen.push_back(h.scrollCounter());
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[19], 20);
    EXPECT_EQ(seen[20], 1);
    EXPECT_EQ(seen[40], 1);
}

TEST(TrendHistory, RowsSurviveARestartWithTheSameCount)
{
    TrendHistory h;
    h.ensureRow();
    EXPECT_EQ(h.rowCount(), 1);
    h.setRowCount(2);
    h.addPoint({5.0, 6.0}, 0);
    h.setRowCount(2);
    EXPECT_EQ(h.values(1)[99], 6.0);
    // With rows already there this adds none and the count stays 2; only the empty history above
    // gained one.
    h.ensureRow();
    EXPECT_EQ(h.rowCount(), 2);
    h.setRowCount(4);
    EXPECT_EQ(h.values(3)[99], 0.0);
}
