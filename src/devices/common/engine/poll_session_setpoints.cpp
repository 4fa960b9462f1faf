// What the setpoint edit sends, as the window's setpoint policy says.

#include "devices/common/engine/poll_session.h"

#include "devices/common/widgets/traffic_log.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/waits.h"


std::optional<QString> PollSession::usableSetpointText()
{
    const QString text = owner_.setpointText();
    // Reported once per text: a text the user has since changed may be reported again.
    if (!refusedSetpoint_.isNull() && text != refusedSetpoint_)
        refusedSetpoint_ = QString();
    // Several windows send the text as it stands: a ";" or a pasted line end would put
    // a second command on the line. An empty text is each window's own case.
    const std::optional<QString> number = setpointNumberText(text);
    if (!text.isEmpty() && !number) {
        refuseSetpoint(text);
        return std::nullopt;
    }
    return number.value_or(text);
}

void PollSession::refuseSetpoint(const QString& text)
{
    if (!refusedSetpoint_.isNull() && text == refusedSetpoint_)
        return;
    refusedSetpoint_ = text.isNull() ? QStringLiteral("") : text;
    if (inSend_) {
        refusalToShow_ = true;
        return;
    }
    refusalToShow_ = false;
    owner_.showSetpointRefusal();
}

void PollSession::setpointRequested()
{
    switch (settings_.cycle.setpoint.kind) {
    case SetpointPolicy::Kind::SentByCycle:
    case SetpointPolicy::Kind::None:
        return;
    case SetpointPolicy::Kind::Pending:
    case SetpointPolicy::Kind::InPlaceOfRead:
        setpointPending_ = true;
        return;
    case SetpointPolicy::Kind::Immediate:
        writeSetpointNow();
        return;
    }
}

std::optional<SetpointCommand> PollSession::setpointToWrite()
{
    refusedSetpoint_ = QString();
    const std::optional<QString> text = usableSetpointText();
    if (!text)
        return std::nullopt;
    const SetpointCommand command = owner_.setpointCommand(*text);
    if (command.refused) {
        refuseSetpoint(*text);
        return std::nullopt;
    }
    if (command.bytes.isEmpty())
        return std::nullopt;
    return command;
}

void PollSession::writeSetpoint(const SetpointCommand& command)
{
    const SetpointPolicy& p = settings_.cycle.setpoint;
    auto write = [&](const QByteArray& bytes) {
        writeCommand(bytes);
        if (p.logCommand)
            owner_.logCommand(bytes);
    };
    write(command.bytes);
    for (const SetpointCommand::Write& next : command.then) {
        sleepMs(next.waitAfterMs);
        write(next.bytes);
    }
    if (!p.logText.isEmpty())
        owner_.trafficLog().addBeyondLimit(p.logText);
}

bool PollSession::writeInPlaceOfRead()
{
    setpointPending_ = false;
    const std::optional<SetpointCommand> command = setpointToWrite();
    if (!command || !connection().isOpen())
        return false;
    // The write stands for the poll it puts off; that poll follows its answer (or the
    // watchdog's time-out), so no two requests are ever in flight.
    writeSetpoint(*command);
    requestSent({.id = nextExchangeId_++,
                 .bytes = command->bytes,
                 .handler =
                     [this](const QString& answer) {
                         owner_.setpointAnswered(answer);
                         sendNext();
                     }},
                std::nullopt);
    if (settings_.cycle.watchdog.stampedBySends)
        watchdog_.stamp();
    owner_.pollTimerEnabled(true);
    inSend_ = false;
    return true;
}

void PollSession::writePendingSetpoint()
{
    const SetpointPolicy& p = settings_.cycle.setpoint;
    setpointPending_ = false;
    const std::optional<SetpointCommand> command = setpointToWrite();
    if (!command)
        return;
    if (p.stopTimer)
        owner_.pollTimerEnabled(false);
    writingSetpoint_ = true;
    if (!writeAndSettle(*command))
        return;
    setpointMayBeAnsweredLate();
}

bool PollSession::writeAndSettle(const SetpointCommand& command)
{
    const SetpointPolicy& p = settings_.cycle.setpoint;
    const Guard guard = this->guard();
    writeSetpoint(command);
    wait(p.waitAfterMs, p.pumpWhileWaiting);
    if (!guard.sessionExists())
        return false;
    writingSetpoint_ = false;
    if (!guard.valid())
        return false;
    if (p.purgeOutputAfter)
        connection().purge(false, true);
    if (p.purgeInputAfter)
        purgeInputBesideSetpoint();
    return true;
}

void PollSession::purgeInputBesideSetpoint()
{
    // What waits may be an answer owed, or the rest of one whose head the framing holds: it
    // is taken as that answer and only the rest dropped. Cut, its rest would complete the
    // head into a line that is no one's answer, or be read as an answer of its own.
    if (answersOwed())
        discardUnasked();
    else
        connection().purge(true, false);
}

void PollSession::setpointMayBeAnsweredLate()
{
    // An answer in the form of a reading that comes after the write's own wait would be
    // stored as the answer to the poll after it: nothing is asked until it has come and
    // gone, or can no longer come.
    if (settings_.cycle.setpoint.answeredLate && settings_.exchange.matching.lateAnswerMs > 0)
        owed_.oweAnswer({.id = nextExchangeId_++, .answersAnything = true},
                        Clock::monotonicMs() + settings_.exchange.matching.lateAnswerMs);
}

void PollSession::writeSetpointNow()
{
    // A second Send while the first still waits would interleave two writes.
    if (writingSetpoint_)
        return;
    const SetpointPolicy& p = settings_.cycle.setpoint;
    const Guard guard = this->guard();
    // Judged before the cycle is touched: a text that gives no command, or a session
    // not running, leaves polling as it was.
    const std::optional<SetpointCommand> command = setpointToWrite();
    if (!guard.sessionExists() || !command || !running_)
        return;
    writingSetpoint_ = true;
    if (p.stopTimer)
        owner_.pollTimerEnabled(false);
    sleepMs(p.pauseBeforeMs);
    if (p.purgeInputBefore && connection().isOpen())
        purgeInputBesideSetpoint();
    if (!writeAndSettle(*command))
        return;
    // A poll still awaited keeps its answer where the cycle goes on around the write.
    if (p.restartCycleAfter || !inFlight_)
        setpointMayBeAnsweredLate();
    if (p.restartCycleAfter) {
        endInFlight();
        steps_.reset(0);
        sendNext();
    } else if (p.stopTimer && running_) {
        owner_.pollTimerEnabled(true);
    }
}
