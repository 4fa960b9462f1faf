#pragma once

#include <array>
#include <vector>

// The last points of every reading row of a window, newest at the end, with one
// shared list of times of day and the scroll counter that moves the graph's
// time lines.
class TrendHistory {
public:
    static constexpr int pointCount = 100;
    static constexpr int counterPeriod = 20;
    using Points = std::array<double, pointCount>;

    int rowCount() const { return int(rows_.size()); }
    // Existing rows keep their points, so the trend goes on across restarts;
    // new rows start at zero.
    void setRowCount(int rows);
    // A graph painted before the first start shows one row.
    void ensureRow();

    // Shifts every row and the times by one point and appends: value r of
    // newest to row r (rows without a value repeat their last point), the time
    // of day to the times; the scroll counter runs 1 to counterPeriod.
    void addPoint(const std::vector<double>& newest, double timeOfDay);

    const Points& values(int row) const { return rows_.at(row); }
    const Points& times() const { return times_; }
    int scrollCounter() const { return counter_; }

private:
    std::vector<Points> rows_;
    Points times_{};
    int counter_ = 0;
};
