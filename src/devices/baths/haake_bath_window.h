#pragma once

#include "devices/common/frames/setpoint_source_window.h"

class CheckBox;

// A Thermo Haake liquid bath: reads its temperature and setpoint and writes a new
// setpoint, byte by byte, before the poll that follows Send.
class THaakeBathWindow : public SetpointSourceWindow {
public:
    THaakeBathWindow();

    CheckBox* CheckBox1;   // hidden "H-Series"

protected:
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
};
