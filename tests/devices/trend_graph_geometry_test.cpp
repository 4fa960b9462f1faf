#include "devices/common/widgets/trend_graph_geometry.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// A one-row history whose newest points are the given values, in order, after
// points of filler (zero as right after a start, -1000 for points never traced).
TrendHistory historyEndingWith(const std::vector<double>& values, double filler = -1000)
{
    TrendHistory h;
    h.setRowCount(1);
    for (int i = int(values.size()); i < TrendHistory::pointCount; ++i)
        h.addPoint({filler}, 0);
    for (double v : values)
        h.addPoint({v}, 0);
    return h;
}

// 300 by 240 pixels, 0 to 100: x0 = 250, y0 = 20, two pixels per point and per unit, yb = 220.
TrendGraphGeometry plain(const TrendHistory& h, double min = 0, double max = 100,
                         const QString& pattern = "0.0")
{
    return computeTrendGraphGeometry(h, h.rowCount(), min, max, pattern, 300, 240);
}

}

TEST(TrendGraphGeometry, RoundsHalvesToEven)
{
    const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2},  {2.5, 2},  {3.5, 4},
                                               {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}};
    for (auto [x, r] : cases)
        EXPECT_EQ(roundHalfEven(x), r) << x;
}

TEST(TrendGraphGeometry, FrameOfThePlotArea)
{
    const auto g = plain(historyEndingWith({}));
    ASSERT_TRUE(g.scaled);
    EXPECT_EQ(g.right, 250);
    EXPECT_EQ(g.top, 20);
    EXPECT_EQ(g.bottom, 220);
    EXPECT_EQ(g.axes, (std::vector<QLine>{QLine(250, 20, 250, 220), QLine(250, 220, 50, 220)}));
    EXPECT_EQ(g.minorTicks.size(), 20u);
    EXPECT_EQ(g.minorTicks.back(), QLine(50, 220, 50, 223));
    EXPECT_EQ(g.majorTicks.size(), 6u);
    EXPECT_EQ(g.majorTicks[1], QLine(210, 220, 210, 223));
}

TEST(TrendGraphGeometry, WhichPairsOfPointsAreJoined)
{
    // Point p lies at x = 250 - 2 (99 - p).
    struct Case {
        const char* name;
        double filler;
        std::vector<double> newest;
        std::vector<QLine> segments;
    };
    const Case cases[] = {
        {"all zero after start", 0, {0, 0, 0}, {}},
        // A 0 may start a segment but never ends one.
        {"first reading after start", 0, {50}, {QLine(248, 220, 250, 120)}},
        {"zero as an end", 0, {10, 0, 20}, {QLine(244, 220, 246, 200), QLine(248, 220, 250, 180)}},
        {"two readings", -1000, {50, 60}, {QLine(248, 120, 250, 100)}},
        // -1000 lies outside every range: the segments on both sides go.
        {"gap of two segments", -1000, {10, 20, -1000, 30, 40},
         {QLine(242, 200, 244, 180), QLine(248, 160, 250, 140)}},
        {"out of range above", -1000, {90, 101, 95}, {}},
        {"range bounds included", -1000, {100, 1}, {QLine(248, 20, 250, 218)}},
    };
    for (const Case& c : cases) {
        const auto g = plain(historyEndingWith(c.newest, c.filler));
        ASSERT_EQ(g.traces.size(), 1u) << c.name;
        EXPECT_EQ(g.traces[0], c.segments) << c.name;
    }
}

TEST(TrendGraphGeometry, PointPositionsRoundHalvesToEven)
{
    // 150 pixels wide: half a pixel per point, so points 98, 96 and 94 fall on halves.
    TrendHistory h = historyEndingWith({10, 10, 10, 10, 10, 10});
    const auto g = computeTrendGraphGeometry(h, 1, 0, 100, "0.0", 150, 240);
    ASSERT_EQ(g.right, 100);
    std::vector<int> xs;
    for (const QLine& s : g.traces[0])
        xs.push_back(s.x1());
    // Offsets 2.5, 2, 1.5, 1, 0.5 round to 2, 2, 2, 1, 0.
    EXPECT_EQ(xs, (std::vector<int>{98, 98, 98, 99, 100}));
}

TEST(TrendGraphGeometry, OnlyRowsOfTheGridAreTraced)
{
    TrendHistory h;
    h.setRowCount(3);
    h.addPoint({10, 20, 30}, 0);
    h.addPoint({10, 20, 30}, 0);
    EXPECT_EQ(computeTrendGraphGeometry(h, 2, 0, 100, "0.0", 300, 240).traces.size(), 2u);
    EXPECT_EQ(computeTrendGraphGeometry(h, 5, 0, 100, "0.0", 300, 240).traces.size(), 3u);
}

TEST(TrendGraphGeometry, TimeLinesTravelWithTheScrollCounter)
{
    TrendHistory h;
    h.setRowCount(1);
    auto atZero = plain(h);
    ASSERT_EQ(atZero.timeLines.size(), 5u);
    // Before the first point the first time line lies on the right axis.
    EXPECT_EQ(atZero.timeLines[0].line, QLine(250, 20, 250, 220));
    EXPECT_TRUE(atZero.timeLines[0].labelled);
    EXPECT_EQ(atZero.timeLines[0].label, "00:00:00");
    EXPECT_EQ(atZero.timeLines[0].labelTopLeft, QPoint(250, 223));
    EXPECT_EQ(atZero.timeLines[4].line.x1(), 90);
    EXPECT_TRUE(atZero.timeLines[4].labelled);

    // At counter 20 every line has moved 20 points left and the last has no label.
    for (int i = 0; i < 100; ++i)
        h.addPoint({0}, (10 * 3600 + i) / 86400.0);
    EXPECT_EQ(h.scrollCounter(), 20);
    const auto at20 = plain(h);
    EXPECT_EQ(at20.timeLines[0].line.x1(), 210);
    EXPECT_EQ(at20.timeLines[0].label, "10:01:19");   // point 79
    EXPECT_EQ(at20.timeLines[3].label, "10:00:19");   // point 19
    EXPECT_EQ(at20.timeLines[4].line.x1(), 50);
    EXPECT_FALSE(at20.timeLines[4].labelled);
    EXPECT_TRUE(at20.timeLines[3].labelled);
}

TEST(TrendGraphGeometry, ValueLabelsRunFromMaxDownToMin)
{
    const auto g = plain(historyEndingWith({}), -50, 50, "0.000");
    ASSERT_EQ(g.valueLabels.size(), 11u);
    EXPECT_EQ(g.valueLabels.front().text, "50.000");
    EXPECT_EQ(g.valueLabels.front().textTopLeft, QPoint(260, 15));
    EXPECT_EQ(g.valueLabels.front().tick, QLine(258, 20, 250, 20));
    EXPECT_EQ(g.valueLabels[5].text, "0.000");
    EXPECT_EQ(g.valueLabels.back().text, "-50.000");
    EXPECT_EQ(g.valueLabels.back().tick, QLine(258, 220, 250, 220));
}

TEST(TrendGraphGeometry, ARangeWithoutAFiniteScaleDrawsOnlyTheBackground)
{
    const double huge = std::numeric_limits<double>::max();
    const auto g = plain(historyEndingWith({1, 2}), -huge, huge);
    EXPECT_FALSE(g.scaled);
    EXPECT_TRUE(g.traces.empty());
    EXPECT_TRUE(g.valueLabels.empty());
}
