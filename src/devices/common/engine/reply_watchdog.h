#pragma once

#include <QtGlobal>

// Decides when an instrument has been silent too long. It runs on the program's
// monotonic clock, so a change of the system clock neither fires nor stalls it;
// the wall-clock time of the last send is kept for what the windows show.
class ReplyWatchdog {
public:
    explicit ReplyWatchdog(qint64 timeoutMs = 10000) : timeoutMs_(timeoutMs) {}

    void setTimeoutMs(qint64 ms) { timeoutMs_ = ms; }
    qint64 timeoutMs() const { return timeoutMs_; }

    // A command has just been sent.
    void stamp();
    // Strictly later than the last send plus the time-out; true before any send.
    bool expired() const;
    // Time left before expiry, 0 once expired.
    qint64 remainingMs() const;
    // Day count of the last send, 0 before any send.
    double lastSendTime() const { return lastSendTime_; }

private:
    qint64 timeoutMs_;
    bool stamped_ = false;
    qint64 lastSendMs_ = 0;
    double lastSendTime_ = 0;
};
