#pragma once

#include <array>
#include <vector>

// The datalogger graph's samples: per live channel the last 100 logged values
// (index 99 the newest), one shared list of 100 times of day and the scroll counter
// that moves the time lines with the data.
class TraceHistory {
public:
    static constexpr int sampleCount = 100;
    static constexpr int counterPeriod = 20;
    using Samples = std::array<double, sampleCount>;

    int channelCount() const { return int(channels_.size()); }
    // Channels that remain keep their samples; new ones start at 0.
    void setChannelCount(int channels);
    // Every value of every channel becomes 0; times and counter stay.
    void zeroValues();

    // Shifts every channel and the times down by one and appends: newest[i] to
    // channel i (channels beyond newest repeat their last value), timeOfDay to the
    // times; the counter advances, 1 to counterPeriod.
    void append(const std::vector<double>& newest, double timeOfDay);

    const Samples& values(int channel) const { return channels_.at(channel); }
    const Samples& times() const { return times_; }
    int scrollCounter() const { return counter_; }

private:
    std::vector<Samples> channels_;
    Samples times_{};
    int counter_ = 0;
};
