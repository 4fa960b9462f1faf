#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// A Mensor CPC3000 pressure controller: Start vents it, sets 0 and puts it in
// control, then its setpoint and channel A are read in turn; a new setpoint goes out
// before the query that follows Send.
class TMensorCPC3000Window : public SetpointSourceWindow {
public:
    TMensorCPC3000Window();

    // A click on the grid changes nothing here.
    void gridMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {}
    std::vector<TipTool> balloonTipTable() const override;

protected:
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void startCycle() override;
};
