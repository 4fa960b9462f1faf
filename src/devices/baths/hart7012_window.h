#pragma once

#include "devices/common/frames/setpoint_source_window.h"

class Label;

// A Hart 7012 calibration bath: reads its temperature and setpoint with their unit
// letter; the step moves on as each command goes out, so a reply lands in the row
// of the step before.
class THart7012Window : public SetpointSourceWindow {
public:
    THart7012Window();

    Label* Label3;   // the line settings on the bar

protected:
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
};
