/*
 * Keeps 100 points per row and their times in step, so one index means the same moment in each.
 */
#include "devices/common/widgets/trend_history.h"

#include <algorithm>

void TrendHistory::setRowCount(int rows)
{
    rows_.resize(std::max(rows, 0), Points{});
}

void TrendHistory::ensureRow()
{
    if (rows_.empty())
        rows_.push_back(Points{});
}

void TrendHistory::addPoint(const std::vector<double>& newest, double timeOfDay)
{
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        Points& row = rows_[r];
        // The last element stays as it was, which is what repeats a row's point when newest is too
        // short.
        std::copy(row.begin() + 1, row.end(), row.begin());
        if (r < newest.size())
            row.back() = newest[r];
    }
    std::copy(times_.begin() + 1, times_.end(), times_.begin());
    times_.back() = timeOfDay;
    counter_ = counter_ % counterPeriod + 1;
}
