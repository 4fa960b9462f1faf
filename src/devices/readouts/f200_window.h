#pragma once

#include "devices/readouts/rform_window.h"

class GroupBox;
class RadioButton;

// The ASL F200 precision thermometer, two or eight channels: the flagged channels are
// measured one after the other in ascending order, each reply filed under the channel it
// names; with none flagged the channel measured last is measured again.
class TF200Window : public RFormWindow {
public:
    TF200Window();

    GroupBox* GroupBox1;          // the model, chosen at creation
    RadioButton* RadioButton184;  // "2 Channel"
    RadioButton* RadioButton185;  // "8 Channel"
    GroupBox* GroupBox3;          // shown for the eight-channel model
    GroupBox* GroupBox4;          // shown for the two-channel model

    void RadioButton184Click() { chooseModel(2); }
    void RadioButton185Click() { chooseModel(8); }
    // The channel asked for next.
    int currentChannel() const { return channel_; }

protected:
    void startCycle() override;
    QByteArray pollCommand(int step) override;
    void lineReceived(const QString& reply) override;
    void continueAfterReply() override;
    void restartAfterSilence() override { SendNextPollCommand(); }

private:
    void chooseModel(int channels);
    int channels_ = 2;
    int channel_ = 1;
};
