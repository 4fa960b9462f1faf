#pragma once

#include "devices/common/frames/setpoint_source_window.h"

// The WIKA CTD9300 dry well: STX ... ETX frames. "O1" before the first poll and before
// every setpoint, "s" polls one at a time; a setpoint goes out as "O1" and three "S"
// frames. Its coefficient file is read at creation and applied to nothing.
class TWIKACTD9300Window : public SetpointSourceWindow {
public:
    TWIKACTD9300Window();

    Memo* Memo2;   // the reply being received
    Timer*& CTD9300Timer = pollTimer;

    void CTD9300TimerTimer() { pollTick(); }

protected:
    void prepareStart() override;
    QByteArray pollCommand(int step) override;
    QString replyText(const QByteArray& bytes) const override;
    bool byteRead(char byte) override;
    bool replyFitsStep(int step, const QString& reply) const override;
    void parseReply(int step, const QString& reply) override;
    SetpointCommand setpointCommand(const QString& text) override;
    bool setpointCarried(const QString& text) const override;
    void logReply(const QString& reply) override;

private:
    int recognizedReplies_ = 0;
};
