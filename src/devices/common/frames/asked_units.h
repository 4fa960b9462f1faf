#pragma once

// The units the measurement on its way was asked in. An instrument whose answer carries no
// unit measures in the units it was last told; a units choice the user makes while the
// answer is on its way takes effect with the next measurement, and the answer keeps the
// units it was taken in. The units are in whatever code the window keeps them.
class AskedUnits {
public:
    // The channel's measurement is asked in these units (its units command goes out).
    void ask(int channel, int units)
    {
        channel_ = channel;
        units_ = units;
    }
    // The units of an answer for the channel: those it was asked in when it is the channel
    // asked, else (an answer naming another channel) `chosen`, that channel's units now.
    int of(int channel, int chosen) const { return channel == channel_ ? units_ : chosen; }

private:
    int channel_ = -1;
    int units_ = 0;
};
