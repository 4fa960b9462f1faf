#pragma once

#include "devices/readouts/rform_window.h"

#include <vector>

class CheckBox;

// The WIKA CTR3000 precision thermometer, 4 inputs or 24 with its multiplexer ("MUX"):
// each flagged channel in turn is selected, given its unit, and 2.5 s later measured;
// the answer is read by the reader (4 s) and filed under the channel selected. A channel
// shows its temperature in the unit chosen in the units dialog, or its probe output.
class TCTR3000Window : public RFormWindow {
public:
    TCTR3000Window();

    CheckBox* CheckBox1;   // "MUX"
    Timer* Timer1;         // the measurement, 2.5 s after a selection
    Button* Button7;       // hidden: units apply, run by the units dialog
    Label*& UnitLabel = unitLabel;
    Label*& ChannelLabel = channelLabel;

    void Timer1Timer();
    // Units apply: the code in UnitLabel for the channel in ChannelLabel.
    void Button7Click();

    int channelCount() const { return channels_; }
    // The units code of a channel, from 1.
    int channelUnits(int channel) const { return units_.at(std::size_t(channel - 1)); }

protected:
    void prepareStart() override {}
    void startCycle() override;
    void lineReceived(const QString& reply) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    std::optional<bool> acknowledgementForm(const QString& reply) const override;
    void continueAfterReply() override;
    void restartAfterSilence() override { selectChannel(current_); }
    double trendValue(int row) const override;
    void unitsCellClicked(int row) override;

private:
    void takeChannelCount();
    void selectChannel(int channel);
    int channels_ = 4;
    int current_ = 1;
    int measured_ = 1;
    std::vector<int> units_;
};
