#pragma once

#include "devices/common/frames/setpoint_source_window.h"

class CheckBox;

// The Techne dry blocks (Block, H-Block, Tecal-F, TU20xx): the temperature query and the
// setpoint from Edit1 in turn, each byte paced; Send has nothing left to do.
class TTechneBlockWindow : public SetpointSourceWindow {
public:
    TTechneBlockWindow();

    CheckBox* CheckBox1;   // hidden "H-Series": ticked by the creation for the H-Block

protected:
    QByteArray pollCommand(int step) override;
    bool setpointCarried(const QString& text) const override;
    void parseReply(int step, const QString& reply) override;

private:
    bool hSeries() const;
};
