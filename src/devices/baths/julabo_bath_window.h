#pragma once

#include "devices/common/frames/setpoint_source_window.h"

class CheckBox;

// A Julabo calibration bath: reads its temperature and setpoint, sends it the
// setpoint every cycle and switches its circulator.
class TJulaboBathWindow : public SetpointSourceWindow {
public:
    TJulaboBathWindow();

    CheckBox* CheckBox1;   // "Circulator"

protected:
    QByteArray pollCommand(int step) override;
    bool setpointCarried(const QString& text) const override;
    // A query ("in_") is answered by a line of plain text (a number, or a word stored as the
    // missing reading); a command ("out_") by no number, if at all. An empty line or noise
    // answers neither.
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    // The bath answers none of its "out_" commands: once the step's wait is over, nothing
    // of it is owed.
    int lateAnswerMsFor(const QByteArray& request) const override;
};
