#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// What tells apart the two-channel indicators that one byte 0xFC polls and one line
// answers (the Vexa-10 and the Dostmann P600); the conversation is the same.
struct LineIndicatorModel {
    const char* className;
    const char* heading;   // the title panel until a page is shown
    const char* title;     // what the page titles begin with
    OpenFailureReport openFailure;

    static const LineIndicatorModel vexa10;
    static const LineIndicatorModel p600;
};

// A two-channel indicator: one poll byte, one line holding both channels, shown as
// "Chan 1" and "Chan 2", trended and handed to the datalogger. A silent indicator
// is polled again and its rows read -1000 meanwhile.
class LineIndicatorWindow : public SetpointSourceWindow {
protected:
    explicit LineIndicatorWindow(const LineIndicatorModel& model);

    QByteArray pollCommand(int step) override;
    bool replyFitsStep(int step, const QString& line) const override;
    void parseReply(int step, const QString& line) override;
};
