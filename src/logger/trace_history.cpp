#include "logger/trace_history.h"

#include <algorithm>

void TraceHistory::setChannelCount(int channels)
{
    channels_.resize(std::max(0, channels), Samples{});
}

void TraceHistory::zeroValues()
{
    for (Samples& s : channels_)
        s.fill(0.0);
}

void TraceHistory::append(const std::vector<double>& newest, double timeOfDay)
{
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        Samples& s = channels_[i];
        std::copy(s.begin() + 1, s.end(), s.begin());
        if (i < newest.size())
            s.back() = newest[i];
    }
    std::copy(times_.begin() + 1, times_.end(), times_.begin());
    times_.back() = timeOfDay;
    counter_ = counter_ >= counterPeriod ? 1 : counter_ + 1;
}
