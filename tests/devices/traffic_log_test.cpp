/*
 * Checks how a TrafficLog limits, orders and stamps its lines by giving it a line store that
 * writes into a QStringList the test reads back after each batch of adds.
 */
#include "devices/common/widgets/traffic_log.h"

#include "platform/clock.h"
#include "support/test_environment.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class ListLines : public TrafficLog::Lines {
public:
    // The list stays the test's own and must outlive the log, so each test declares it first.
    explicit ListLines(QStringList* lines) : lines_(lines) {}
    int count() const override { return int(lines_->size()); }
    void clear() override { lines_->clear(); }
    void append(const QString& line) override { lines_->append(line); }
    void insertFirst(const QString& line) override { lines_->prepend(line); }

private:
    QStringList* lines_;
};

class TrafficLogTest : public ProgramTest {};

}

TEST_F(TrafficLogTest, ShowsAtMostOneLineAboveItsLimit)
{
    QStringList shown;
    TrafficLog log(std::make_unique<ListLines>(&shown));
    int most = 0;
    for (int i = 1; i <= 51; ++i)
        log.add(QString::number(i));
    EXPECT_EQ(shown.size(), 51);
    // The 52nd line finds 51 and empties the log first.
    log.add("52");
    EXPECT_EQ(shown, QStringList{"52"});
    // Starting from one line, 50 adds reach 51 and the next empties the log again, so 500 adds
    // pass through that peak several times.
    for (int i = 0; i < 500; ++i) {
        log.add("x");
        most = std::max(most, int(shown.size()));
    }
    EXPECT_EQ(most, 51);
}

TEST_F(TrafficLogTest, ALogWithItsOwnLimitInsertingAtTheTop)
{
    QStringList shown;
    TrafficLog log(std::make_unique<ListLines>(&shown), 30, TrafficLog::Placement::InsertFirst);
    for (int i = 1; i <= 31; ++i)
        log.add(QString::number(i));
    EXPECT_EQ(shown.first(), "31");
    EXPECT_EQ(shown.size(), 31);
    log.add("32");
    EXPECT_EQ(shown, QStringList{"32"});
}

TEST_F(TrafficLogTest, StampedLinesCarryTwelveSpacesAndTheTime)
{
    QStringList shown;
    TrafficLog log(std::make_unique<ListLines>(&shown));
    // 61 seconds on from 10:00:00 gives the 10:01:01 expected below; the stamp follows the line's
    // own carriage return.
    Clock::advanceMs(61000);
    log.addStamped("in_pv_00\r");
    EXPECT_EQ(shown, QStringList{"in_pv_00\r            10:01:01"});
}
