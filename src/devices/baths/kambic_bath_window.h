#pragma once

#include "devices/common/frames/setpoint_source_window.h"

class GroupBox;
class RadioButton;

// A Kambic calibration bath: "TXD" once a second, the set and measured temperatures
// cut from the reply in the format chosen under "Protocol / Firmware"; a setpoint goes
// out as "SETTEMP=" before the poll that follows Send.
class TKambicBathWindow : public SetpointSourceWindow {
public:
    TKambicBathWindow();

    Label* Label3;
    GroupBox* GroupBox1;
    RadioButton* RadioButton1;   // "New"
    RadioButton* RadioButton2;   // "Old"
    Timer* Timer1;

    void Timer1Timer() { pollTick(); }

protected:
    QByteArray pollCommand(int step) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void replyTimedOut() override;
};
