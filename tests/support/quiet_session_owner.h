#pragma once

#include "devices/common/engine/poll_session.h"

// A poll session's owner that answers every question with nothing: the replies' text is
// their bytes, every byte and reply is taken, nothing is shown. A test owner overrides
// what its test looks at.
class QuietSessionOwner : public PollSession::Owner {
public:
    QByteArray pollCommand(int) override { return {}; }
    void parseReply(int, const QString&) override {}
    QString replyText(const QByteArray& bytes) const override { return QString::fromLatin1(bytes); }
    bool byteRead(char) override { return true; }
    bool replyFitsStep(int, const QString&) const override { return true; }
    void lateReplyDropped(const QByteArray&) override {}
    void continueAfterReply() override {}
    int writePollCommand(const QByteArray&) override { return 1; }
    void replyTimedOut() override {}
    SetpointCommand setpointCommand(const QString&) override { return {}; }
    QString connectionTarget() const override { return {}; }
    void prepareStart() override {}
    void startCycle() override {}
    void reportOpenFailure() override {}
    void restartAfterSilence() override {}
    void restartWithStart() override {}
    void logCommand(const QByteArray&) override {}
    void logReply(const QString&) override {}
    void replyHandled(const QString&) override {}
    void portStateChanged(PortState) override {}
    void markRowsMissing() override {}
    QString setpointText() const override { return {}; }
    void showSetpointRefusal() override {}
    void setpointAnswered(const QString&) override {}
    void pollTimerEnabled(bool enabled) override { polling = enabled; }
    bool pollTimerRunning() const override { return polling; }

    bool polling = false;   // the poll timer
};
