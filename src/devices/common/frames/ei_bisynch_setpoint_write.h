#pragma once

#include "devices/common/codecs/setpoint_value_text.h"

#include <QString>
#include <functional>
#include <optional>

class PollSession;
class Timer;
class TrafficLog;

// A setpoint written to an EI-Bisynch instrument and acknowledged. Send stops the poll
// timer and pauses 3 s, in which other windows go on; then the text of that moment goes
// out as "SL" and its value, and the answer timer, a moment later, logs "<ACK>", "<NAK>"
// or "No reply from unit" and sends the next poll. A text that gives no value is
// refused once polling has resumed. Until the answer has been read the write owns the
// line: the window sends no poll of its own.
//
// Owned beside the session it writes on (by the same window), so while that session
// exists, so does the write.
class EiBisynchSetpointWrite {
public:
    struct Options {
        SetpointDigits digits = SetpointDigits::TwoDecimals;
        bool logLineShowsText = true;   // "Sending setpoint " + the text, else "Sending setpoint"
        bool logsOtherAnswers = true;   // "SP Response " + the answer, besides ACK and NAK
    };
    // The setpoint text, read after the pause, and the value written for it (none refuses it).
    using TextSource = std::function<QString()>;
    using ValueOf = std::function<std::optional<double>(const QString& text)>;

    // The answer timer is the window's (enabled only while an answer is awaited).
    EiBisynchSetpointWrite(PollSession& session, TrafficLog& log, Timer* answerTimer, const Options& options,
                           TextSource text, ValueOf value);

    // Pausing before the write, or awaiting its answer.
    bool busy() const { return state_ != State::Idle; }
    bool pausing() const { return state_ == State::Pausing; }
    // Send: a second Send while one is under way is dropped (the first takes the text as it
    // stands after its pause).
    void send();
    // The answer timer's tick.
    void answerDue();
    // A start ends a write whose answer is still awaited.
    void cancel();

private:
    enum class State { Idle, Pausing, AwaitingAnswer };
    void resumePolling();

    PollSession& session_;
    TrafficLog& log_;
    Timer* answerTimer_;
    Options options_;
    TextSource text_;
    ValueOf value_;
    State state_ = State::Idle;
};
