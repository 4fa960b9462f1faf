#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// A Jofra ETC/CTC/ITC block: binary frames checked by their CRC. It polls with command 3,
// one poll at a time, and writes a setpoint at once; only a command-3 frame answers the
// poll and writes the rows.
class TJofraCTCWindow : public SetpointSourceWindow {
public:
    TJofraCTCWindow();

    Label* Label3;   // the line settings on the bar

    void runStart() override;

protected:
    QByteArray pollCommand(int step) override;
    QString replyText(const QByteArray& bytes) const override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    void logCommand(const QByteArray& command) override;
    void logReply(const QString& reply) override;
};
