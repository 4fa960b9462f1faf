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
constexpr int answerLimit = 200;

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
    InstrumentConnection& link = session_.connection();
    if (link.isOpen())
        link.purge(true, false);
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
    session_.writeCommand(EiBisynch::write("SL", setpointValueText(*value, options_.digits).toLatin1()));
    log_.add(options_.logLineShowsText ? QStringLiteral("Sending setpoint ") + text : QStringLiteral("Sending setpoint"));
    state_ = State::AwaitingAnswer;
    answerTimer_->setEnabled(true);
}

void EiBisynchSetpointWrite::answerDue()
{
    answerTimer_->setEnabled(false);
    const QByteArray answer = takeWaiting(session_.connection(), answerLimit);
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
    state_ = State::Idle;
}

void EiBisynchSetpointWrite::resumePolling()
{
    state_ = State::Idle;
    session_.framing().clear();
    session_.sendNext();
}
