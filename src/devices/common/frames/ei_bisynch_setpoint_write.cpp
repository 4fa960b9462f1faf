#include "devices/common/frames/ei_bisynch_setpoint_write.h"

#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/timer.h"

#include <utility>

namespace {

constexpr int pauseBeforeWriteMs = 3000;
constexpr int answerTimerMs = 100;

}

EiBisynchSetpointWrite::EiBisynchSetpointWrite(PollSession& session, TrafficLog& log, Timer* answerTimer,
                                               const Options& options, TextSource text, ValueOf value)
    : session_(session), log_(log), answerTimer_(answerTimer), options_(options), text_(std::move(text)),
      value_(std::move(value))
{
    answerTimer_->setEnabled(false);
    answerTimer_->setInterval(answerTimerMs);
    answerTimer_->onTimer = [this] { answerDue(); };
}

void EiBisynchSetpointWrite::send()
{
    if (busy())
        return;
    state_ = State::Pausing;
    session_.enablePollTimer(false);
    const PollSession::Guard guard = session_.guard();
    if (!session_.pump(pauseBeforeWriteMs)) {
        // A close or a start ended it; gone with the session otherwise.
        if (guard.sessionExists())
            state_ = State::Idle;
        return;
    }
    const QString text = text_();
    const std::optional<double> value = value_(text);
    if (!value) {
        resumePolling();
        session_.refuseSetpoint(text);
        return;
    }
    if (!session_.running()) {
        state_ = State::Idle;
        return;
    }
    frame_ = EiBisynch::write("SL", setpointValueText(*value, options_.digits).toLatin1());
    sentText_ = text;
    // The poll awaited is given up, and what the instrument said meanwhile is read: an answer
    // owed takes what is its own, the rest is dropped. The write goes out once nothing owed
    // could be taken for its answer, read at the answer timer's ticks until then.
    session_.endCycleStep();
    state_ = State::WaitingForLine;
    if (!session_.afterLateAnswer([this] { write(); }) && state_ == State::WaitingForLine)
        answerTimer_->setEnabled(true);
}

void EiBisynchSetpointWrite::write()
{
    session_.enablePollTimer(false);
    answerTimer_->setEnabled(false);
    answer_.reset();
    // The answer is whatever the instrument says by the answer timer's tick (an ACK, a NAK or
    // a text of its own), read whole; the polls' framing comes back once it is read, so a late
    // ACK can't stand in front of a poll's reply. Nothing is owed now, so the framing holds
    // nothing of an answer owed.
    framing_ = session_.framing().completion();
    session_.framing().setCompletion(ReplyCompletion::WaitingAtTick);
    const bool sent = session_.ask({
        .bytes = frame_,
        .handler = [this](const QString& reply) { answer_ = reply.toLatin1(); },
        .answersAnything = true,
    });
    if (!sent) {
        state_ = State::Idle;
        restoreFraming();
        return;
    }
    log_.add(options_.logLineShowsText ? QStringLiteral("Sending setpoint ") + sentText_ : QStringLiteral("Sending setpoint"));
    state_ = State::AwaitingAnswer;
    answerTimer_->setEnabled(true);
}

void EiBisynchSetpointWrite::answerDue()
{
    if (state_ == State::WaitingForLine) {
        // The write goes out from the session's tick once nothing owed stands in its way.
        session_.tick();
        return;
    }
    answerTimer_->setEnabled(false);
    if (state_ != State::AwaitingAnswer)
        return;
    const PollSession::Guard guard = session_.guard();
    session_.tick();
    if (!guard.valid() || state_ != State::AwaitingAnswer)
        return;
    const QByteArray answer = answer_.value_or(QByteArray());
    if (answer.isEmpty())
        log_.add(QStringLiteral("No reply from unit"));
    else if (answer.at(0) == EiBisynch::Ack)
        log_.add(QStringLiteral("<ACK>"));
    else if (answer.at(0) == EiBisynch::Nak)
        log_.add(QStringLiteral("<NAK>"));
    else if (options_.logsOtherAnswers)
        log_.add(QStringLiteral("SP Response ") + QString::fromLatin1(beforeFirstNul(answer)));
    resumePolling();
}

void EiBisynchSetpointWrite::cancel()
{
    answerTimer_->setEnabled(false);
    restoreFraming();
    state_ = State::Idle;
}

void EiBisynchSetpointWrite::restoreFraming()
{
    if (const std::optional<ReplyCompletion> framing = std::exchange(framing_, std::nullopt))
        session_.framing().setCompletion(*framing);
}

void EiBisynchSetpointWrite::resumePolling()
{
    state_ = State::Idle;
    restoreFraming();
    // The poll takes the place of a write that got no answer: a late ACK is no reply.
    session_.sendNext();
}
