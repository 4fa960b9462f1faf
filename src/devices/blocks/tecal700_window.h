#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// The Techne Tecal 700 block: its identification once, then setpoint and block
// temperature in turn; a prepared setpoint goes out after the next reply, followed by a
// second's wait in which nothing the block says is taken as a reading.
class TTecal700Window : public SetpointSourceWindow {
public:
    TTecal700Window();

    Label* Label2;   // "Setpoint" until the identification replaces it
    Label* Label4;   // the eight digits of the last accepted setpoint

    // Checks Edit1 and prepares the setpoint frame; writes nothing itself.
    void Button8Click(QObject* sender = nullptr) override;

protected:
    QByteArray pollCommand(int step) override;
    bool setpointCarried(const QString& text) const override;
    std::optional<SetpointRange> carriedSetpoints() const override;
    QString replyText(const QByteArray& bytes) const override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    // Only value lines are logged, by parseReply.
    void logReply(const QString& reply) override { Q_UNUSED(reply); }

private:
    bool setpointPending_ = false;
};
