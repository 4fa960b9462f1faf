#include "datalogger_test_support.h"

#include "logger/datalogger_graph_geometry.h"
#include "logger/trace_history.h"
#include "platform/clock.h"

#include <cmath>

namespace {

TEST(TraceHistory, ResizingKeepsTheChannelsThatRemainAndStartsNewOnesAtZero)
{
    TraceHistory history;
    history.setChannelCount(2);
    history.append({5, 6}, 0.5);
    history.setChannelCount(3);
    EXPECT_EQ(history.values(0)[99], 5);
    EXPECT_EQ(history.values(1)[99], 6);
    EXPECT_EQ(history.values(2)[99], 0);
    history.setChannelCount(1);
    EXPECT_EQ(history.channelCount(), 1);
    EXPECT_EQ(history.values(0)[99], 5);

    // A channel without a new value repeats its last one.
    history.setChannelCount(2);
    history.append({7}, 0.6);
    EXPECT_EQ(history.values(0)[98], 5);
    EXPECT_EQ(history.values(0)[99], 7);
    EXPECT_EQ(history.values(1)[99], 0);

    history.zeroValues();
    EXPECT_EQ(history.values(0)[99], 0);
    EXPECT_EQ(history.times()[99], 0.6);
}

TEST(TraceHistory, TheScrollCounterRunsOneToTwentyAndWraps)
{
    TraceHistory history;
    history.setChannelCount(1);
    QList<int> counters;
    for (int i = 0; i < 21; ++i) {
        history.append({1}, 0);
        counters << history.scrollCounter();
    }
    EXPECT_EQ(counters.first(), 1);
    EXPECT_EQ(counters[19], 20);
    EXPECT_EQ(counters.last(), 1);
}

// A 1100 x 240 box: 10 pixels per sample and 2 pixels per unit over 0 to 100.
TrendGraphGeometry geometryOf(const std::vector<double>& values)
{
    TraceHistory history;
    history.setChannelCount(1);
    for (double v : values)
        history.append({v}, 0.5);
    return computeDataloggerGraphGeometry(history, 1, 0, 100, QStringLiteral("0.0"), 1100, 240);
}

TEST(DataloggerGraphGeometry, SegmentsNeedBothEndsInRangeAndNeverEndOnZero)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int segments;
    };
    // The history starts at zero and 0 lies in the range, so a zero is joined to
    // the sample after it but never ends a segment.
    const Case cases[] = {
        {"two samples after the zeros", {10, 20}, 2},
        {"a zero ends no segment", {10, 0, 20}, 2},
        {"nothing but zeros", {0, 0, 0}, 0},
        {"the sentinel leaves a gap on both sides", {10, -1000, 20, 30}, 2},
        {"above the range", {10, 150, 20}, 1},
        {"range ends are inside", {0, 100, 0.5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrendGraphGeometry g = geometryOf(c.values);
        ASSERT_TRUE(g.scaled);
        ASSERT_EQ(g.traces.size(), 1u);
        EXPECT_EQ(int(g.traces[0].size()), c.segments);
    }
    const TrendGraphGeometry g = geometryOf({10, 20});
    EXPECT_EQ(g.right, 1050);
    EXPECT_EQ(g.bottom, 220);
    EXPECT_EQ(g.traces[0].back(), QLine(1040, 200, 1050, 180));
}

TEST(DataloggerGraphGeometry, TimeLinesMoveWithTheCounterAndReturnAfterTwentyOneSamples)
{
    const TrendGraphGeometry one = geometryOf({1});
    const TrendGraphGeometry twenty = geometryOf(std::vector<double>(20, 1));
    const TrendGraphGeometry twentyOne = geometryOf(std::vector<double>(21, 1));
    EXPECT_EQ(one.timeLines[0].line.x1(), 1040);
    EXPECT_EQ(twenty.timeLines[0].line.x1(), 850);
    EXPECT_EQ(twentyOne.timeLines[0].line.x1(), one.timeLines[0].line.x1());
    // The line of counter c carries the time of sample 99 - 20k - c; none before the first.
    EXPECT_EQ(one.timeLines[0].label, QStringLiteral("00:00:00"));
    EXPECT_EQ(twentyOne.timeLines[0].label, QStringLiteral("12:00:00"));
    EXPECT_TRUE(one.timeLines[4].labelled);
    EXPECT_FALSE(twenty.timeLines[4].labelled);
    EXPECT_EQ(one.valueLabels.front().text, QStringLiteral("100.0"));
    EXPECT_EQ(one.valueLabels.back().text, QStringLiteral("0.0"));
}

class DataloggerGraphTest : public DataloggerTest {
protected:
    void SetUp() override
    {
        DataloggerTest::SetUp();
        frame->show();
        makeDatalogger();
        datalogger->show();
        // The graph paints only while it is visible; an MDI child's own widget is not
        // shown along with its subwindow yet.
        datalogger->QWidget::setVisible(true);
        datalogger->PageControl1->setActivePage(datalogger->TabSheet3);
    }

    // Pixels of the graph that are not the background.
    int drawnPixels()
    {
        const QImage image = datalogger->PaintBox1->grab().toImage();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += QColor(image.pixel(x, y)) != FormColour;
        return drawn;
    }
};

TEST_F(DataloggerGraphTest, AnUnusableRangeIsRefusedAtApplyAndDrawsNothing)
{
    const QString message = MessageTexts[16].current;
    ASSERT_EQ(message, QStringLiteral("Please enter valid numbers with maximum greater than minimum."));
    ASSERT_GT(drawnPixels(), 0);
    const std::pair<const char*, const char*> ranges[] = {{"0", "abc"}, {"50", "50"}, {"60", "50"}, {"", "100"}};
    for (const auto& [min, max] : ranges) {
        SCOPED_TRACE(std::string(min) + ".." + max);
        scriptedDialogs().clear();
        datalogger->Edit4->setText(QString::fromLatin1(min));
        datalogger->Edit5->setText(QString::fromLatin1(max));
        EXPECT_EQ(drawnPixels(), 0);
        EXPECT_TRUE(scriptedDialogs().shown.empty());
        datalogger->Button3Click();
        EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{message});
    }
    scriptedDialogs().clear();
    datalogger->Edit4->setText(QStringLiteral("-10"));
    datalogger->Edit5->setText(QStringLiteral("10.5"));
    datalogger->Button3Click();
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    EXPECT_GT(drawnPixels(), 0);
}

TEST_F(DataloggerGraphTest, ASampleTakesTheLastScanValuesAndTheTimeOfDay)
{
    datalogger->DataloggerGraphHistory.setChannelCount(3);
    datalogger->InterfaceGrid->setRowCount(4);
    datalogger->InterfaceGrid->setCell(1, 1, QStringLiteral("20.5"));
    datalogger->InterfaceGrid->setCell(1, 2, QString());
    datalogger->InterfaceGrid->setCell(1, 3, QStringLiteral("Open"));
    Clock::advanceMs(90 * 60 * 1000);
    datalogger->AppendGraphSample();
    const TraceHistory& history = datalogger->DataloggerGraphHistory;
    EXPECT_EQ(history.values(0)[99], 20.5);
    EXPECT_EQ(history.values(1)[99], -1000);
    EXPECT_EQ(history.values(2)[99], -1000);
    EXPECT_NEAR(history.times()[99], 11.5 / 24, 1e-9);
    EXPECT_EQ(history.scrollCounter(), 1);
}

TEST_F(DataloggerGraphTest, ChannelColoursAreChosenInTheColourGrid)
{
    auto* readout = window(FakeReadoutClass, 3, QStringLiteral("COM1"), QStringLiteral("Label2"));
    readout->addRow(QStringLiteral("A0"), QStringLiteral("1"));
    readout->addRow(QStringLiteral("B0"), QStringLiteral("2"));
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->TraceColours, (QList<QColor>{Qt::black, Qt::black}));

    bool allowed = true;
    datalogger->ColourGridSelectCell(1, 1, allowed);
    colourAnswer = QColor(Qt::red);
    datalogger->ColourGridDblClick();
    colourAnswer.reset();
    datalogger->ColourGridSelectCell(1, 0, allowed);
    datalogger->ColourGridDblClick();
    EXPECT_EQ(datalogger->TraceColours, (QList<QColor>{Qt::black, Qt::red}));
    // Colours are kept while their channels remain.
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(datalogger->TraceColours[1], QColor(Qt::red));
}

} // namespace
