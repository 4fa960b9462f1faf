#pragma once

#include "devices/common/frames/setpoint_source_window.h"

class CheckBox;

// A Lauda bath: reads its setpoint and temperature and writes a new setpoint at
// once, after which the cycle reads the setpoint back first.
class TLaudaBathWindow : public SetpointSourceWindow {
public:
    TLaudaBathWindow();

    CheckBox* CheckBox1;   // hidden "H-Series"

protected:
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    // A blank ends the reading for this tick; the rest waits for the next.
    bool byteRead(char byte) override { return byte != ' '; }
};
