#pragma once

#include "platform/clock.h"

#include <QtGlobal>
#include <algorithm>
#include <utility>

// The wait for the answer to a request the window gave up on (a time-out, a quiet tick,
// a Start while it was awaited). While it lasts no other request goes out and whatever
// comes answers nothing. It is over once that answer has come and a tick found nothing
// more, or once the answer can no longer come.
class LateAnswerHold {
public:
    // Given up on at fromMs; the answer may come for ms after that (0: never late).
    void begin(qint64 fromMs, int ms)
    {
        if (ms <= 0)
            return;
        untilMs_ = std::max(untilMs_, fromMs + ms);
        answerCame_ = false;
    }
    // Begun, and not yet found over or ended.
    bool begun() const { return untilMs_ > 0; }
    // The answer may still come now.
    bool possible() const { return untilMs_ > 0 && Clock::monotonicMs() < untilMs_; }
    // Something came meanwhile: the answer, or a part of it.
    void answerArrived() { answerCame_ = true; }
    // A tick while it lasts, that found something or nothing: true once it is over.
    bool overAtTick(bool arrived)
    {
        if (arrived)
            answerCame_ = true;
        if (!possible() || (answerCame_ && !arrived))
            untilMs_ = 0;
        return untilMs_ == 0;
    }
    // Ends it at once; true when it had begun.
    bool end() { return std::exchange(untilMs_, 0) > 0; }

private:
    qint64 untilMs_ = 0;
    bool answerCame_ = false;
};
