#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// An ASL B-series block furnace: "L01S?*" and "L01M?*" in turn; a setpoint is written at
// once, confirmed, and polling begins again with the setpoint query.
class TASLBxxxWindow : public SetpointSourceWindow {
public:
    TASLBxxxWindow();

    StringGrid*& stringgrid1 = grid;

    void Button5Click();   // hidden: the "Controls" page

protected:
    QByteArray pollCommand(int step) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    void continueAfterReply() override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    std::optional<SetpointRange> carriedSetpoints() const override;
    void logReply(const QString& reply) override;
    void replyRefused(const QString& reply) override;
    int lateAnswerMsFor(const QByteArray& request) const override;

private:
    // The block names the query each answer answers ("L01M:..."), as seen in its last
    // answer; kept across Start, as what is learnt of an instrument is.
    bool answersNamed_ = false;
    // Bare readings refused since the last answer taken.
    int bareRefused_ = 0;
};
