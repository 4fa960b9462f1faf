#pragma once

#include "devices/common/setpoint_source_window.h"

// The Vexa-10 two-channel indicator: one poll byte, one line holding both channels,
// shown as "Chan 1" and "Chan 2", trended and handed to the datalogger.
class TVexa10Window : public SetpointSourceWindow {
public:
    TVexa10Window();

protected:
    QByteArray pollCommand(int step) override;
    void parseReply(int step, const QString& line) override;
};
