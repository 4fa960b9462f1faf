#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// The Dravenor Selbryn calibration block: asks "GT" and "PG" in turn, one command after
// each complete reply; a pending setpoint goes out in place of the next query.
class TSelbrynWindow : public SetpointSourceWindow {
public:
    TSelbrynWindow();

protected:
    QByteArray pollCommand(int step) override;
    QString replyText(const QByteArray& bytes) const override;
    void parseReply(int step, const QString& reply) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    bool replyFitsRequest(const QByteArray& request, const QString& reply) const override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    std::optional<SetpointRange> carriedSetpoints() const override;
    void setpointAnswered(const QString& answer) override;
    void restartAfterSilence() override;
    void logCommand(const QByteArray& command) override;
    void logReply(const QString& reply) override;

private:
    void showReply(const QString& line);
    // The query after a reply: "GT" after a "PG" reply, "PG" after a "GT" reply.
    bool nextIsGt_ = false;
    bool askedGt_ = true;   // the query last sent
};
