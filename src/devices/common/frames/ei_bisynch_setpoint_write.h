#pragma once

#include "devices/common/codecs/setpoint_value_text.h"
#include "devices/common/engine/reply_framing.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class PollSession;
class Timer;
class TrafficLog;

// A setpoint written to an EI-Bisynch instrument and acknowledged. Send stops the poll
// timer and pauses 3 s, in which other windows go on; then the text of that moment goes
// out as "SL" and its value, asked through the window's session, and the answer timer, a
// moment later, has the session read the answer, logs "<ACK>", "<NAK>" or "No reply from
// unit" and sends the next poll. A text that gives no value is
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
    // The write's answer (an ACK or NAK, known by its form) is what the session reads now:
    // it is no reading, so the window neither logs nor hands it over as one.
    bool answerAwaited() const { return state_ == State::AwaitingAnswer; }
    // Send: a second Send while one is under way is dropped (the first takes the text as it
    // stands after its pause).
    void send();
    // The answer timer's tick.
    void answerDue();
    // A start ends a write whose answer is still awaited.
    void cancel();

private:
    // WaitingForLine: the pause is over, and the write waits until nothing owed could be
    // taken for its answer.
    enum class State { Idle, Pausing, WaitingForLine, AwaitingAnswer };
    // The frame goes out as a request of the session, whose answer its handler takes.
    void write();
    // The window's own framing again, once the write's answer is read.
    void restoreFraming();
    void resumePolling();

    PollSession& session_;
    TrafficLog& log_;
    Timer* answerTimer_;
    Options options_;
    TextSource text_;
    ValueOf value_;
    State state_ = State::Idle;
    // The frame to write once the line is free, and the answer the session read for it
    // (none while none came).
    QByteArray frame_;
    QString sentText_;
    std::optional<QByteArray> answer_;
    // How the window's replies are framed, while the write's answer is read whole instead.
    std::optional<ReplyCompletion> framing_;
};
