#include "devices/common/poll_session.h"

#include "devices/common/traffic_log.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "platform/waits.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
// A pumped wait reads the clock this often, so a start or a close ends it soon after.
constexpr int pumpSliceMs = 50;

// The time an instrument at the far end of the line lives in, which no test moves.
qint64 instrumentTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}

PollSession::PollSession(Owner& owner) : owner_(owner) {}

PollSession::~PollSession()
{
    // No guard taken before survives the session.
    *life_ = 0;
}

InstrumentConnection& PollSession::connection()
{
    return other_ ? *other_ : static_cast<InstrumentConnection&>(serial_);
}

void PollSession::useConnection(std::unique_ptr<InstrumentConnection> connection)
{
    other_ = std::move(connection);
    if (!other_)
        return;
    // The callbacks die with the connection, which dies with the session.
    other_->onBytesArrived = [this] { bytesArrived(); };
    // The cycle begins once the connection is up; a failure waits for the watchdog,
    // whose restart connects again.
    other_->onConnected = [this] {
        if (!running_)
            return;
        // Nothing said on a connection that ended comes on this one: nothing is awaited
        // from it, and what waited for it begins anew with the cycle.
        hold_.end();
        afterHold_.clear();
        sendHeld_ = false;
        openFailureShown_ = false;
        owner_.portStateChanged(PortState::Open);
        startCycle();
    };
    other_->onFailed = [this](const QString& why) { owner_.trafficLog().add(why); };
    other_->onClosedByPeer = [this] { owner_.trafficLog().add(QStringLiteral("Disconnected")); };
}

bool PollSession::openWith(const SerialSetup& setup)
{
    serial_.setSetup(setup);
    return connection().open(owner_.connectionTarget());
}

void PollSession::wait(int ms, bool pumped)
{
    if (ms <= 0)
        return;
    if (!pumped) {
        sleepMs(ms);
        return;
    }
    // Read on the clock in slices, so other windows and the clock go on as they would,
    // and a start or a close meanwhile ends the wait soon after; the caller checks its guard.
    const Guard guard = this->guard();
    const qint64 start = Clock::monotonicMs();
    for (qint64 left = ms; guard.valid() && left > 0; left = ms - (Clock::monotonicMs() - start))
        pumpMessagesFor(int(std::min<qint64>(pumpSliceMs, left)));
}

// ---------------------------------------------------------------- the generation rule

void PollSession::endInFlight()
{
    // Whatever ends the request awaited (a restart, a setpoint's restart, a rebuilt channel
    // list), its answer may still come: nothing else is asked until it has come and gone.
    giveUpAwaited();
    ++*life_;
    sentTwice_ = false;
    framing_.clear();
    unread_.clear();
    awaitingReply_ = false;
    route_ = {};
}

void PollSession::endCycleStep()
{
    endInFlight();
    discardUnasked();
}

void PollSession::discardUnasked()
{
    ++drains_;
    QByteArray bytes = std::exchange(unread_, QByteArray());
    InstrumentConnection& link = connection();
    if (link.isOpen()) {
        const int waiting = link.bytesWaiting();
        if (waiting > 0)
            bytes += link.read(waiting);
    }
    logDiscarded(bytes);
}

void PollSession::logDiscarded(const QByteArray& bytes)
{
    // Cut into the window's own lines, so the log shows what was dropped.
    if (framing_.completion() == ReplyCompletion::Line)
        for (char byte : bytes)
            if (const auto line = framing_.feed(byte); line && !line->isEmpty())
                owner_.trafficLog().add(owner_.replyText(*line));
    framing_.clear();
}

void PollSession::startCycle()
{
    const std::shared_ptr<const int> life = life_;
    startingCycle_ = true;
    owner_.startCycle();
    if (*life)
        startingCycle_ = false;
}

bool PollSession::pump(int ms)
{
    // Nothing of the session is touched after a slice until the guard says it still exists.
    const Guard guard = this->guard();
    const qint64 start = Clock::monotonicMs();
    while (guard.valid() && Clock::monotonicMs() - start <= ms)
        pumpMessagesFor(pumpSliceMs);
    return guard.valid();
}

// ---------------------------------------------------------------- the cycle

void PollSession::start()
{
    // What the instrument still has to say to the cycle that ends (an answer on its way,
    // an acknowledgement) must not be taken for the first answer of the new one.
    if (unansweredCommands_ > 0)
        holdForLateAnswer(Clock::monotonicMs(), {});
    unansweredCommands_ = 0;
    acknowledgementsOwed_ = 0;
    endInFlight();
    owner_.prepareStart();
    running_ = false;
    sendHeld_ = false;
    repeatStep_ = false;
    firstByteRead_ = false;
    const SetpointPolicy& setpoint = settings_.setpoint;
    if (setpoint.kind == SetpointPolicy::Kind::Pending && !(setpoint.keptUntilAnswered && restartingByWatchdog_))
        setpointPending_ = false;
    serial_.setSetup(settings_.serial);
    InstrumentConnection& link = connection();
    link.close();
    owner_.portStateChanged(PortState::Closed);
    if (!link.open(owner_.connectionTarget())) {
        owner_.reportOpenFailure();
        return;
    }
    watchdog_.setTimeoutMs(settings_.watchdog.ms);
    if (link.eventDriven()) {
        // Connecting: the cycle starts when the instrument accepts. Nothing said on the
        // connection that ended comes on the new one.
        hold_.end();
        running_ = true;
        watchdog_.stamp();
        owner_.pollTimerEnabled(true);
        return;
    }
    openFailureShown_ = false;
    owner_.portStateChanged(PortState::Open);
    running_ = true;
    if (lateAnswerPossible()) {
        afterLateAnswer([this] { startCycle(); });
        return;
    }
    startCycle();
}

void PollSession::stop()
{
    if (unansweredCommands_ > 0)
        holdForLateAnswer(Clock::monotonicMs(), {});
    unansweredCommands_ = 0;
    endInFlight();
    owner_.pollTimerEnabled(false);
    connection().close();
    owner_.portStateChanged(PortState::Closed);
    running_ = false;
}

bool PollSession::openFailureToReport()
{
    if (restartingByWatchdog_ && openFailureShown_)
        return false;
    openFailureShown_ = true;
    return true;
}

bool PollSession::writeCommand(const QByteArray& bytes)
{
    InstrumentConnection& link = connection();
    const SendStyle& style = settings_.send;
    if (style.purgeBefore || style.purgeInputBefore)
        link.purge(true, style.purgeBefore);
    if (!style.eachByte)
        return link.write(bytes);
    bool written = true;
    for (char byte : bytes) {
        written = link.write(QByteArray(1, byte)) && written;
        if (style.pauseAfterByteMs > 0)
            sleepMs(style.pauseAfterByteMs);
    }
    return written;
}

void PollSession::sendNext()
{
    if (!running_)
        return;
    // Sent once the late answer has come or can no longer come.
    const auto holdSend = [this] {
        if (!std::exchange(sendHeld_, true))
            afterLateAnswer([this] {
                if (std::exchange(sendHeld_, false))
                    sendNext();
            });
        owner_.pollTimerEnabled(true);
    };
    // A send already waits, or work put off before it goes first; a setpoint the instrument
    // may answer like a reading, or that takes a read's place, is not written while an
    // answer may still come. A setpoint the instrument answers no request with is written:
    // the late answer still answers the poll that asks the same again.
    const SetpointPolicy& setpoint = settings_.setpoint;
    const bool setpointWaits = setpointPending_
                               && (setpoint.answeredLate || setpoint.kind == SetpointPolicy::Kind::InPlaceOfRead);
    if (lateAnswerPossible() && (sendHeld_ || !afterHold_.empty() || setpointWaits)) {
        holdSend();
        return;
    }
    // A wait that ran out before a tick saw it end: what it put off goes first, and a
    // request it sent stands for this one.
    if (!lateAnswerPossible() && hold_.end() && !afterHold_.empty()) {
        const std::shared_ptr<const int> held = life_;
        const int requests = requestsWritten_;
        runAfterHold();
        if (!*held || requestsWritten_ != requests)
            return;
    }
    sendHeld_ = false;
    const std::shared_ptr<const int> life = life_;
    inSend_ = true;
    if (setpointPending_ && setpoint.kind == SetpointPolicy::Kind::InPlaceOfRead) {
        if (writeInPlaceOfRead())
            return;
    } else if (setpointPending_ && (firstByteRead_ || !setpoint.keptUntilAnswered)) {
        const Guard guard = this->guard();
        writePendingSetpoint();
        if (!guard.valid()) {
            // Started or closed during the write's wait: the cycle that began meanwhile
            // sends its own requests.
            if (guard.sessionExists())
                inSend_ = false;
            return;
        }
        // The answer to the setpoint may still come: the poll waits for it.
        if (lateAnswerPossible() && setpoint.answeredLate) {
            inSend_ = false;
            holdSend();
            return;
        }
    }
    if (settings_.cycle.advance == StepAdvance::BeforeSend && !std::exchange(repeatStep_, false))
        steps_.advance();
    const int step = steps_.step();
    const QByteArray command = owner_.pollCommand(step);
    if (!*life)
        return;
    bool keepWhatCame = false;
    if (!command.isEmpty() && lateAnswerPossible()) {
        keepWhatCame = asksGivenUpAgain(command, owner_.stepAddress(step));
        if (!keepWhatCame) {
            // Another question: it goes out, as it stands now, once the answer to the one
            // given up on has come and gone or can no longer come.
            inSend_ = false;
            sendHeld_ = true;
            afterLateAnswer([this, command, step] {
                if (std::exchange(sendHeld_, false) && running_)
                    writePollStep(command, step, false);
            });
            owner_.pollTimerEnabled(true);
            return;
        }
    }
    writePollStep(command, step, keepWhatCame);
}

void PollSession::writePollStep(const QByteArray& command, int step, bool keepWhatCame)
{
    const std::shared_ptr<const int> life = life_;
    inSend_ = true;
    lastSentStep_ = step;
    if (!command.isEmpty() && !connection().isOpen()) {
        // Nothing goes out: the log must not show it as sent. The watchdog reconnects.
        owner_.trafficLog().add(QStringLiteral("not connected"));
    } else if (!command.isEmpty()) {
        consumeAcknowledgements();
        if (!*life)
            return;
        // Asked again: what has come of the answer to the same question stays.
        if (settings_.matching.requestStartsClean && !keepWhatCame)
            startRequestClean();
        owner_.writePollCommand(command);
        owner_.logCommand(command);
        lastRequest_ = command;
        lastRoute_ = {};
        lastAddress_ = owner_.stepAddress(step);
        route_ = {};
        requestWritten(true);
    }
    if (settings_.cycle.advance == StepAdvance::AtSend)
        steps_.advance();
    if (settings_.watchdog.stampedBySends)
        watchdog_.stamp();
    owner_.pollTimerEnabled(true);
    inSend_ = false;
    // Reported once the step's command is out, so the cycle's state is whole while the box is open.
    if (refusalToShow_) {
        refusalToShow_ = false;
        owner_.showSetpointRefusal();
    }
}

bool PollSession::send(const QByteArray& command, bool replyExpected, Route route)
{
    return sendRequest(command, replyExpected, std::move(route), std::nullopt);
}

bool PollSession::sendTo(int address, const QByteArray& command, bool replyExpected, Route route)
{
    return sendRequest(command, replyExpected, std::move(route), address);
}

bool PollSession::sendRequest(const QByteArray& command, bool replyExpected, Route route, std::optional<int> address)
{
    if (!running_)
        return false;
    bool keepWhatCame = false;
    if (lateAnswerPossible() && replyExpected)
        keepWhatCame = asksGivenUpAgain(command, address);
    if (lateAnswerPossible() && !keepWhatCame) {
        // Goes out once the answer to the request given up on has come or can no longer come.
        afterLateAnswer([this, command, replyExpected, route = std::move(route), address] {
            sendRequest(command, replyExpected, route, address);
        });
        owner_.pollTimerEnabled(true);
        return true;
    }
    if (hold_.end()) {
        // A wait that ran out before a tick saw it end: what it put off goes first.
        const std::shared_ptr<const int> life = life_;
        runAfterHold();
        if (!*life || !running_)
            return false;
    }
    if (!connection().isOpen()) {
        owner_.trafficLog().add(QStringLiteral("not connected"));
        return false;
    }
    // Only what comes after a request answers it: an acknowledgement of a command that
    // expects none, or the reply of a step that ended, is dropped first (read and logged
    // where the window does not purge before its requests).
    if (replyExpected) {
        const std::shared_ptr<const int> life = life_;
        consumeAcknowledgements();
        if (!*life)
            return false;
        // Asked again: what has come of the answer to the same question stays.
        if (!keepWhatCame && settings_.matching.requestStartsClean)
            startRequestClean();
        else if (!keepWhatCame)
            discardUnasked();
    } else {
        commandMayBeAnswered();
    }
    writeCommand(command);
    owner_.logCommand(command);
    lastRequest_ = command;
    lastRoute_ = route;
    lastAddress_ = address;
    // A command that awaits no answer leaves the request still awaited waiting for its own,
    // with its handler: its answer is never taken for the command's acknowledgement.
    if (replyExpected)
        route_ = std::move(route);
    else if (!awaitingReply_)
        route_ = {};
    requestWritten(replyExpected);
    if (replyExpected)
        watchdog_.stamp();
    if ((replyExpected && settings_.cycle.timerWhileAwaiting) || settings_.cycle.sendStartsPollTimer)
        owner_.pollTimerEnabled(true);
    return true;
}

bool PollSession::sendText(const QString& text, bool replyExpected, Route route)
{
    return send(toWindows1252(text) + settings_.terminator, replyExpected, std::move(route));
}

void PollSession::commandMayBeAnswered()
{
    ++unansweredCommands_;
    lastCommandMs_ = instrumentTimeMs();
}

QString PollSession::lastRequestText() const
{
    const QByteArray& end = settings_.terminator;
    return fromWindows1252(!end.isEmpty() && lastRequest_.endsWith(end) ? lastRequest_.chopped(end.size())
                                                                         : lastRequest_);
}

QByteArray PollSession::readLine(int graceMs)
{
    InstrumentConnection& link = connection();
    QByteArray line;
    if (!link.isOpen())
        return line;
    const QByteArray& terminator = settings_.terminator;
    for (int waited = 0;; ++waited) {
        // A byte at a time, so what follows the line stays at the port.
        for (int waiting = std::max(link.bytesWaiting(), 0); waiting > 0; --waiting) {
            const QByteArray byte = link.read(1);
            if (byte.isEmpty() || (!terminator.isEmpty() && byte.at(0) == terminator.back()))
                return line;
            line += byte;
        }
        if (waited >= graceMs)
            return line;
        sleepMs(1);
    }
}

void PollSession::startRequestClean()
{
    // A send style that purges the input before each write does it anyway.
    const SendStyle& style = settings_.send;
    const bool purgedByWrite = style.purgeBefore || style.purgeInputBefore;
    InstrumentConnection& link = connection();
    if (!purgedByWrite && link.isOpen() && !link.eventDriven())
        link.purge(true, false);
    framing_.startOver();
    unread_.clear();
}

void PollSession::requestWritten(bool replyExpected)
{
    ++requestsWritten_;
    if (!replyExpected)
        return;
    awaitingReply_ = true;
    requestSentMs_ = Clock::monotonicMs();
}

bool PollSession::lateAnswerPossible() const
{
    return hold_.possible();
}

void PollSession::giveUpAwaited()
{
    if (awaitingReply_)
        holdForLateAnswer(Clock::monotonicMs(), lastRequest_);
}

void PollSession::awaitLateAnswer()
{
    if (requestSentMs_ >= 0)
        holdForLateAnswer(requestSentMs_, lastRequest_);
}

void PollSession::holdForLateAnswer(qint64 fromMs, const QByteArray& request)
{
    if (settings_.matching.lateAnswerMs <= 0)
        return;
    // A wait already begun for another question is not one for this: nothing stands for both.
    if (hold_.possible() && !(heldRequest_ == request && heldAddress_ == lastAddress_))
        heldRequest_.clear();
    else
        heldRequest_ = request;
    heldAddress_ = lastAddress_;
    hold_.begin(fromMs, settings_.matching.lateAnswerMs);
}

bool PollSession::asksGivenUpAgain(const QByteArray& command, std::optional<int> address)
{
    if (!lateAnswerPossible() || !afterHold_.empty() || heldRequest_.isEmpty() || address != heldAddress_
        || !owner_.asksTheSame(heldRequest_, command))
        return false;
    // Both copies may be answered: the first answer that comes is taken, and a different
    // request after it waits for the second.
    hold_.end();
    sentTwice_ = true;
    return true;
}

void PollSession::afterLateAnswer(std::function<void()> work)
{
    if (!lateAnswerPossible()) {
        work();
        return;
    }
    afterHold_.push_back([guard = guard(), work = std::move(work)] {
        if (guard.valid())
            work();
    });
    owner_.pollTimerEnabled(true);
}

void PollSession::runAfterHold()
{
    const std::shared_ptr<const int> life = life_;
    while (!afterHold_.empty() && !lateAnswerPossible()) {
        const std::function<void()> work = afterHold_.front();
        afterHold_.erase(afterHold_.begin());
        work();
        if (!*life)
            return;
    }
}

bool PollSession::acknowledgementOwed() const
{
    return acknowledgementsOwed_ > 0 && acknowledges_ != Acknowledges::No
           && instrumentTimeMs() < acknowledgementsOwedUntilMs_;
}

void PollSession::consumeAcknowledgements()
{
    const int expected = std::exchange(unansweredCommands_, 0);
    // What does not come in time may still come before the answer to the request (a request
    // asked again still waits behind the acknowledgements owed before it).
    if (expected > 0) {
        acknowledgementsOwed_ = expected;
        acknowledgementsOwedUntilMs_ =
            lastCommandMs_ + std::max(settings_.matching.lateAnswerMs, settings_.matching.acknowledgementMs);
    }
    InstrumentConnection& link = connection();
    if (expected <= 0 || !link.isOpen() || link.eventDriven() || framing_.completion() != ReplyCompletion::Line)
        return;
    // A read at the port with a time-out, as long as the instrument takes to answer: the
    // time the instrument has had since the command counts, whatever the program did.
    const qint64 untilMs = lastCommandMs_ + settings_.matching.acknowledgementMs;
    framing_.clear();
    unread_.clear();
    int lines = 0;
    while (lines < expected) {
        // A line for each command, read a byte at a time so the next request's answer is not touched.
        for (int waiting = std::max(link.bytesWaiting(), 0); waiting > 0 && lines < expected; --waiting) {
            const QByteArray byte = link.read(1);
            if (byte.isEmpty())
                break;
            if (const auto line = framing_.feed(byte.at(0)); line && !line->isEmpty()) {
                ++lines;
                // Shown as it came, as everything the session drops: a window that logs its
                // replies while it handles them would never show it.
                owner_.trafficLog().add(owner_.replyText(*line));
            }
        }
        const qint64 leftMs = untilMs - instrumentTimeMs();
        if (lines >= expected || leftMs <= 0 || !link.waitForBytes(int(leftMs)))
            break;
    }
    framing_.clear();
    if (lines > 0)
        acknowledges_ = Acknowledges::Yes;
    acknowledgementsOwed_ = expected - lines;
}

void PollSession::tickWhileLate(int queued, bool arrived)
{
    InstrumentConnection& link = connection();
    if (arrived) {
        // The answer to the request that timed out: what it says belongs to no request now.
        // Its rest (a part, the answer to a second copy) may follow: the next request waits
        // for a tick that finds nothing.
        const QByteArray bytes = unread_ + (queued > 0 ? link.read(queued) : QByteArray());
        unread_.clear();
        framing_.clear();
        if (link.isOpen())
            link.purge(true, false);
        // What was given up on is answered: a copy sent after it is answered once.
        sentTwice_ = false;
        // A connection that hands its bytes over as they come has shown them already.
        if (!bytes.isEmpty())
            owner_.lateReplyDropped(bytes);
    }
    if (hold_.overAtTick(arrived)) {
        // The restart or request put off comes a whole watchdog time before its silence counts.
        if (!afterHold_.empty())
            watchdog_.stamp();
        runAfterHold();
    }
}

void PollSession::resend()
{
    if (lastRequest_.isEmpty())
        return;
    const QByteArray request = lastRequest_;
    sendRequest(request, true, lastRoute_, lastAddress_);
}

void PollSession::resendLastStep()
{
    steps_.reset(lastSentStep_);
    // A cycle that moves on before each command would otherwise send the step after it.
    repeatStep_ = true;
    sendNext();
}

bool PollSession::watchdogArmed() const
{
    const WatchdogPolicy& policy = settings_.watchdog;
    if (policy.action == TimeoutAction::None)
        return false;
    if (policy.onlyUntilFirstRead && firstByteRead_)
        return false;
    if (policy.armedAfterFirstRead && !firstByteRead_)
        return false;
    if (policy.onlyWhileAwaiting && !awaitingReply_)
        return false;
    return true;
}

void PollSession::tick()
{
    // A box opened while a reply is handled runs timers; a nested tick would
    // read into the buffer the outer one is working on.
    if (inTick_ || writingSetpoint_)
        return;
    inTick_ = true;
    const std::shared_ptr<const int> life = life_;
    const bool timerStops = settings_.cycle.timerStopsAtTick;
    if (timerStops)
        owner_.pollTimerEnabled(false);
    const WatchdogPolicy& policy = settings_.watchdog;
    InstrumentConnection& link = connection();
    const int queued = link.eventDriven() ? 0 : std::max(link.bytesWaiting(), 0);
    const bool armed = watchdogArmed();
    // A network connection hands its bytes over as they come: a tick since which none
    // came is a quiet one, as a serial tick that finds none waiting.
    const bool nothing = link.eventDriven() ? !std::exchange(bytesSinceTick_, false)
                                            : queued == 0 && unread_.isEmpty();
    if (hold_.begun()) {
        tickWhileLate(queued, !nothing);
    } else if (armed && watchdog_.expired()) {
        giveUpAwaited();
        owner_.replyTimedOut();
    } else if (armed && nothing && policy.restartOnEmptyTick) {
        giveUpAwaited();
        owner_.replyTimedOut();
    } else if (armed && nothing && policy.countdownLines) {
        owner_.trafficLog().addBeyondLimit(QStringLiteral("Interface re-starting in: ")
                                           + timeText(double(watchdog_.remainingMs()) / Clock::msPerDay));
    } else if (!nothing && !link.eventDriven()) {
        const QByteArray bytes = unread_ + (queued > 0 ? link.read(queued) : QByteArray());
        unread_.clear();
        firstByteRead_ = firstByteRead_ || !bytes.isEmpty();
        if (feedBytes(bytes, true) && *life)
            if (const auto reply = framing_.endOfTick())
                completeReply(*reply);
    }
    if (!*life)
        return;
    // Waiting on (for the rest of a reply, for a late answer): a whole interval again.
    if (timerStops && running_ && !owner_.pollTimerRunning())
        owner_.pollTimerEnabled(true);
    inTick_ = false;
}

bool PollSession::feedBytes(const QByteArray& bytes, bool byteHook)
{
    const std::shared_ptr<const int> life = life_;
    const int generation = *life;
    const int drains = drains_;
    const int requests = requestsWritten_;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (const auto reply = framing_.feed(bytes.at(i)))
            completeReply(*reply);
        if (!*life)
            return false;
        const bool goOn = !byteHook || owner_.byteRead(bytes.at(i));
        if (!*life)
            return false;
        if (settings_.matching.requestStartsClean && requestsWritten_ != requests) {
            // Read before the request that went out meanwhile, so none of it answers that.
            unread_.clear();
            return false;
        }
        if (generation != *life || drains != drains_) {
            // A request went out, or the step ended, meanwhile: what was read before that
            // answers neither.
            logDiscarded(bytes.mid(i + 1));
            return false;
        }
        if (!goOn) {
            // The rest is read at the next tick.
            unread_ = bytes.mid(i + 1);
            return true;
        }
    }
    return true;
}

void PollSession::bytesArrived()
{
    if (inTick_ || writingSetpoint_)
        return;
    InstrumentConnection& link = connection();
    const QByteArray bytes = link.read(std::max(link.bytesWaiting(), 0));
    if (bytes.isEmpty())
        return;
    firstByteRead_ = true;
    bytesSinceTick_ = true;
    if (hold_.begun()) {
        // The answer to a request given up on: the tick that finds it says whether more may come.
        hold_.answerArrived();
        sentTwice_ = false;
        framing_.clear();
        owner_.lateReplyDropped(bytes);
        return;
    }
    if (framing_.completion() == ReplyCompletion::ReadEvent) {
        completeReply(framing_.takeReadEvent(bytes, framing_.cap()));
        return;
    }
    feedBytes(bytes, false);
}

void PollSession::completeReply(const QByteArray& bytes)
{
    const std::shared_ptr<const int> life = life_;
    const int generation = *life;
    const QString reply = owner_.replyText(bytes);
    if (!awaitingReply_ && unansweredCommands_ > 0 && !bytes.isEmpty()) {
        // The acknowledgement of a command sent without awaiting one: no answer to a request.
        --unansweredCommands_;
        owner_.trafficLog().add(reply);
        framing_.clear();
        return;
    }
    if (!awaitingReply_ && hold_.begun()) {
        // A second answer to a question asked twice, read with the first: it answers no
        // request, whatever step the cycle stands at now.
        hold_.answerArrived();
        framing_.clear();
        owner_.lateReplyDropped(bytes);
        return;
    }
    // A reading is only what the reading's check accepts, whoever asked for it.
    const bool fits = route_ ? owner_.replyFitsRequest(lastRequest_, reply) : owner_.replyFitsStep(steps_.step(), reply);
    if (!fits) {
        // A late acknowledgement: the answer still comes after it.
        if (acknowledgementOwed()) {
            --acknowledgementsOwed_;
            acknowledges_ = Acknowledges::Yes;
        }
        owner_.replyRefused(reply);
        framing_.clear();
        return;
    }
    // The answer came before any acknowledgement owed: the instrument gives none.
    if (acknowledgementOwed() && acknowledges_ == Acknowledges::Unknown)
        acknowledges_ = Acknowledges::No;
    acknowledgementsOwed_ = 0;
    awaitingReply_ = false;
    // A request that went out again after a time-out may be answered twice: the next
    // request waits for the second answer.
    if (std::exchange(sentTwice_, false))
        awaitLateAnswer();
    if (settings_.cycle.timerWhileAwaiting)
        owner_.pollTimerEnabled(false);
    if (settings_.watchdog.stampedByReplies)
        watchdog_.stamp();
    // A request that named its handler decides itself what comes next.
    const Route route = std::exchange(route_, Route());
    if (route)
        route(reply);
    else
        owner_.parseReply(steps_.step(), reply);
    if (!*life)
        return;
    owner_.replyHandled(reply);
    if (!*life)
        return;
    framing_.clear();
    // A handler that restarted the cycle meanwhile (a setpoint written from the
    // hand-over) has sent its own command; sending again would shift the steps.
    if (route || generation != *life)
        return;
    const CycleOptions& cycle = settings_.cycle;
    if (cycle.pauseAfterReplyMs > 0) {
        wait(cycle.pauseAfterReplyMs, !cycle.pauseBlocks);
        if (*life != generation)
            return;
    }
    owner_.continueAfterReply();
}

void PollSession::timedOut()
{
    const WatchdogPolicy& policy = settings_.watchdog;
    const TimeoutAction action = policy.action;
    if (action == TimeoutAction::None)
        return;
    const std::shared_ptr<const int> life = life_;
    if (policy.silenceMarksRowsMissing) {
        // On a line that several instruments share, only the one whose answer is awaited fell silent.
        if (awaitingReply_ && lastAddress_)
            owner_.markAddressMissing(*lastAddress_);
        else
            owner_.markRowsMissing();
        if (!*life)
            return;
    }
    if (action != TimeoutAction::MoveOn)
        owner_.trafficLog().add(policy.restartLine + timeText(Clock::now()));
    endInFlight();
    // The next restart comes a whole watchdog time after this one, whatever the restart
    // sends (a box channel that can't be measured sends nothing).
    watchdog_.stamp();
    if (policy.purgeOnTimeout && connection().isOpen())
        connection().purge(true, true);
    switch (action) {
    case TimeoutAction::None:
        return;
    case TimeoutAction::MoveOn:
        steps_.advance();
        sendNext();
        return;
    case TimeoutAction::Resend:
        resendLastStep();
        sentTwice_ = true;
        return;
    case TimeoutAction::ResendRequest:
        resend();
        sentTwice_ = true;
        return;
    case TimeoutAction::Restart:
        restartUnattended([this] { owner_.restartWithStart(); });
        return;
    case TimeoutAction::Own:
        restartUnattended([this] { owner_.restartAfterSilence(); });
        return;
    }
}

void PollSession::restartUnattended(const std::function<void()>& restart)
{
    const std::shared_ptr<const int> life = life_;
    const bool outer = restartingByWatchdog_;
    restartingByWatchdog_ = true;
    restart();
    if (*life)
        restartingByWatchdog_ = outer;
}

// ---------------------------------------------------------------- setpoints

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
    switch (settings_.setpoint.kind) {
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
    const SetpointPolicy& p = settings_.setpoint;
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
    lastRequest_ = command->bytes;
    lastRoute_ = {};
    lastAddress_ = std::nullopt;
    route_ = [this](const QString& answer) {
        owner_.setpointAnswered(answer);
        sendNext();
    };
    requestWritten(true);
    if (settings_.watchdog.stampedBySends)
        watchdog_.stamp();
    owner_.pollTimerEnabled(true);
    inSend_ = false;
    return true;
}

void PollSession::writePendingSetpoint()
{
    const SetpointPolicy& p = settings_.setpoint;
    setpointPending_ = false;
    const std::optional<SetpointCommand> command = setpointToWrite();
    if (!command)
        return;
    if (p.stopTimer)
        owner_.pollTimerEnabled(false);
    const Guard guard = this->guard();
    writingSetpoint_ = true;
    writeSetpoint(*command);
    wait(p.waitAfterMs, p.pumpWhileWaiting);
    if (!guard.sessionExists())
        return;
    writingSetpoint_ = false;
    if (!guard.valid())
        return;
    if (p.purgeOutputAfter)
        connection().purge(false, true);
    if (p.purgeInputAfter)
        connection().purge(true, false);
    setpointMayBeAnsweredLate();
}

void PollSession::setpointMayBeAnsweredLate()
{
    // An answer in the form of a reading that comes after the write's own wait would be
    // stored as the answer to the poll after it: nothing is asked until it has come and
    // gone, or can no longer come.
    if (settings_.setpoint.answeredLate)
        holdForLateAnswer(Clock::monotonicMs(), {});
}

void PollSession::writeSetpointNow()
{
    // A second Send while the first still waits would interleave two writes.
    if (writingSetpoint_)
        return;
    const SetpointPolicy& p = settings_.setpoint;
    const Guard guard = this->guard();
    // Judged before the cycle is touched: a text that gives no command, or a session
    // not running, leaves polling as it was.
    const std::optional<SetpointCommand> command = setpointToWrite();
    if (!guard.sessionExists() || !command || (p.needsRunning && !running_))
        return;
    writingSetpoint_ = true;
    if (p.stopTimer)
        owner_.pollTimerEnabled(false);
    wait(p.pauseBeforeMs, p.pumpWhilePausing);
    if (!guard.sessionExists())
        return;
    if (!guard.valid()) {
        // Started or closed during the pause: nothing asked before goes out on the new cycle.
        writingSetpoint_ = false;
        return;
    }
    if (p.purgeInputBefore && connection().isOpen())
        connection().purge(true, false);
    writeSetpoint(*command);
    wait(p.waitAfterMs, p.pumpWhileWaiting);
    if (!guard.sessionExists())
        return;
    writingSetpoint_ = false;
    if (!guard.valid())
        return;
    if (p.purgeOutputAfter)
        connection().purge(false, true);
    if (p.purgeInputAfter)
        connection().purge(true, false);
    // A poll still awaited keeps its answer where the cycle goes on around the write.
    if (p.restartCycleAfter || !awaitingReply_)
        setpointMayBeAnsweredLate();
    if (p.restartCycleAfter) {
        endInFlight();
        steps_.reset(0);
        sendNext();
    } else if (p.stopTimer && running_) {
        owner_.pollTimerEnabled(true);
    }
}
