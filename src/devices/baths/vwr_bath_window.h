#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// A VWR calibration bath: reads its setpoint and temperature and writes a new
// setpoint before the poll that follows Send. Its serial settings page, which nothing
// shows, stays at 9600 baud.
class TVWRBathWindow : public SetpointSourceWindow {
public:
    TVWRBathWindow();

    Label* Label3;         // the model title
    ComboBox* ComboBox2;   // port list, not used to open the port

protected:
    // A reading is a number: an echo, an empty line or noise answers nothing.
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void logReply(const QString& reply) override;
    bool byteRead(char byte) override;
};
