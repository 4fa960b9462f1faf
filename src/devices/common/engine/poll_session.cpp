#include "devices/common/engine/poll_session.h"

#include "devices/common/widgets/traffic_log.h"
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
        // Nothing said on a connection that ended comes on this one: nothing is owed by it,
        // and what waited for it begins anew with the cycle.
        owed_.clear();
        queue_.clear();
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

bool PollSession::pump(int ms)
{
    // Nothing of the session is touched after a slice until the guard says it still exists.
    const Guard guard = this->guard();
    const qint64 start = Clock::monotonicMs();
    while (guard.valid() && Clock::monotonicMs() - start <= ms)
        pumpMessagesFor(pumpSliceMs);
    return guard.valid();
}

// ---------------------------------------------------------------- the generation rule

void PollSession::endInFlight()
{
    // Whatever ends the request awaited (a restart, a setpoint's restart, a rebuilt channel
    // list), its answer may still come: it is owed, and nothing else is asked until it has
    // come and gone. What the framing holds may be the start of that answer.
    giveUpAwaited();
    // The rest of an answer being received belongs to a request given up on now.
    if (answerRest_)
        answerRest_->late = true;
    ++*life_;
    queue_.clear();
    if (!answersOwed() && !restOfAnswerAwaited()) {
        framing_.clear();
        unread_.clear();
    }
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
    if (link.isOpen() && !link.eventDriven()) {
        const int waiting = link.bytesWaiting();
        if (waiting > 0)
            bytes += link.read(waiting);
    }
    if (!answersOwed()) {
        logDiscarded(bytes);
        return;
    }
    // What came may be an answer owed, or its start: an answer it completes is no longer
    // owed, and one whose request files its late answer (a late route) is filed there, as at
    // a tick. Shown as it came, as everything the session drops.
    const std::shared_ptr<const int> life = life_;
    for (char byte : bytes) {
        const std::optional<QByteArray> reply = framing_.feed(byte);
        if (!reply || reply->isEmpty())
            continue;
        const QString text = owner_.replyText(*reply);
        const std::optional<Exchange> late = owed_.takeAnswer([&](const Exchange& owed) { return fits(owed, text); });
        if (late && late->lateHandler) {
            lateAnswer(*late, *reply);
            if (!*life)
                return;
        } else if (framing_.completion() == ReplyCompletion::Line) {
            owner_.trafficLog().add(text);
        }
    }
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

// ---------------------------------------------------------------- the cycle

void PollSession::start()
{
    // What the instrument still has to say to the cycle that ends (an answer on its way,
    // an acknowledgement) must not be taken for the first answer of the new one.
    if (unansweredCommands_ > 0 && settings_.exchange.matching.lateAnswerMs > 0)
        owed_.oweAnswer({.id = nextExchangeId_++, .answersAnything = true},
                        Clock::monotonicMs() + settings_.exchange.matching.lateAnswerMs);
    unansweredCommands_ = 0;
    // A Start the user or the window asks for cuts short the wait of what is asked, of an
    // instrument that answered within the last wait; a restart after silence follows a
    // whole wait already, and one silent that long may only have been away.
    startCutsShort_ = !restartingByWatchdog_ && lastAnswerMs_ >= 0
                      && Clock::monotonicMs() - lastAnswerMs_ < settings_.cycle.watchdog.ms;
    endAllAsked();
    startCutsShort_ = false;
    // A Start asks its questions in their own order: what was asked before it is owed, as
    // long as it may come, and nothing goes out meanwhile that could take it.
    if (!restartingByWatchdog_) {
        firstOfStartId_ = nextExchangeId_;
        askAgainStep_.reset();
    }
    owner_.prepareStart();
    running_ = false;
    repeatStep_ = false;
    firstByteRead_ = false;
    // What was learnt of the instrument (whether it acknowledges, answers every copy, how
    // long it takes) stays: a Start does not make it another instrument, and forgetting it
    // would file the answers it still owes under the requests after them.
    const SetpointPolicy& setpoint = settings_.cycle.setpoint;
    if (setpoint.kind == SetpointPolicy::Kind::Pending && !(setpoint.keptUntilAnswered && restartingByWatchdog_))
        setpointPending_ = false;
    serial_.setSetup(settings_.serial);
    InstrumentConnection& link = connection();
    link.close();
    owner_.portStateChanged(PortState::Closed);
    target_ = owner_.connectionTarget();
    if (!link.open(target_)) {
        owner_.reportOpenFailure();
        return;
    }
    watchdog_.setTimeoutMs(settings_.cycle.watchdog.ms);
    if (link.eventDriven()) {
        // Connecting: the cycle starts when the instrument accepts. Nothing said on the
        // connection that ended comes on the new one.
        owed_.clear();
        running_ = true;
        watchdog_.stamp();
        owner_.pollTimerEnabled(true);
        return;
    }
    openFailureShown_ = false;
    owner_.portStateChanged(PortState::Open);
    running_ = true;
    afterLateAnswer([this] { startCycle(); });
}

void PollSession::stop()
{
    if (unansweredCommands_ > 0 && settings_.exchange.matching.lateAnswerMs > 0)
        owed_.oweAnswer({.id = nextExchangeId_++, .answersAnything = true},
                        Clock::monotonicMs() + settings_.exchange.matching.lateAnswerMs);
    unansweredCommands_ = 0;
    endAllAsked();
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
    const SendStyle& style = settings_.exchange.send;
    // What waits may be an answer owed, or its head: the request that adopts it reads it.
    const bool keepInput = keepInput_ || answersOwed();
    if (style.purgeBefore || (style.purgeInputBefore && !keepInput))
        link.purge(!keepInput, style.purgeBefore);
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
    expireOwed();
    // What went into the queue before goes out first, and a request it sent stands for
    // this one.
    if (!queue_.empty() && !answersOwed()) {
        const std::shared_ptr<const int> life = life_;
        const int requests = requestsWritten_;
        releaseQueue();
        if (!*life || requestsWritten_ != requests || !running_)
            return;
    }
    // A send already waits, or work put off before it goes first; a setpoint the instrument
    // may answer like a reading, or that takes a read's place, is not written while an
    // answer may still come. A setpoint the instrument answers no request with is written:
    // the late answer still answers the poll that asks the same again.
    const SetpointPolicy& setpoint = settings_.cycle.setpoint;
    const bool setpointWaits = setpointPending_
                               && (setpoint.answeredLate || setpoint.kind == SetpointPolicy::Kind::InPlaceOfRead);
    if (answersOwed() && (!queue_.empty() || setpointWaits)) {
        queueWork([this] { sendNext(); }, true);
        return;
    }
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
        if (answersOwed() && setpoint.answeredLate) {
            inSend_ = false;
            queueWork([this] { sendNext(); }, true);
            return;
        }
    }
    if (settings_.cycle.options.advance == StepAdvance::BeforeSend && !std::exchange(repeatStep_, false))
        steps_.advance();
    backToForgottenQuestion();
    const int step = steps_.step();
    const QByteArray command = owner_.pollCommand(step);
    if (!*life)
        return;
    if (!command.isEmpty() && answersOwed()
        && !mayAdopt({.bytes = command, .address = owner_.stepAddress(step), .step = step, .adoptable = true})) {
        // Another question: it goes out, as it stands now, once nothing owed could be taken
        // for its answer.
        inSend_ = false;
        queueWork([this, command, step] {
            if (!running_)
                return;
            // Its answer forgotten meanwhile, the question owed goes first: any other asked
            // now would take that answer, should it still come, for its own.
            if (askAgainStep_ != step && backToForgottenQuestion()) {
                const int again = steps_.step();
                const std::shared_ptr<const int> life = life_;
                const QByteArray againCommand = owner_.pollCommand(again);
                if (*life && running_)
                    writePollStep(againCommand, again);
                return;
            }
            writePollStep(command, step);
        }, true);
        return;
    }
    writePollStep(command, step);
}

bool PollSession::backToForgottenQuestion()
{
    // An answer forgotten may still come, and would pass any other question's check.
    if (!askAgainStep_ || *askAgainStep_ >= steps_.stepCount())
        return false;
    steps_.reset(*askAgainStep_);
    return true;
}

void PollSession::writePollStep(const QByteArray& command, int step)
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
        if (askAgainStep_ == step)
            askAgainStep_.reset();
        Exchange exchange{.id = nextExchangeId_++,
                          .bytes = command,
                          .address = owner_.stepAddress(step),
                          .step = step,
                          .generation = *life,
                          .round = round_,
                          .adoptable = true};
        // Asked again: what has come of the answer to the same question stays.
        std::optional<Exchange> adopted = adoptOwed(exchange);
        if (!adopted)
            startRequestClean();
        keepInput_ = adopted.has_value();
        const int written = owner_.writePollCommand(command);
        keepInput_ = false;
        owner_.logCommand(command);
        requestSent(std::move(exchange), std::move(adopted), written);
    }
    if (settings_.cycle.options.advance == StepAdvance::AtSend)
        steps_.advance();
    if (inFlight_ && inFlight_->step == step && inFlight_->answerStep < 0)
        inFlight_->answerStep = steps_.step();
    if (settings_.cycle.watchdog.stampedBySends)
        watchdog_.stamp();
    owner_.pollTimerEnabled(true);
    inSend_ = false;
    // Reported once the step's command is out, so the cycle's state is whole while the box is open.
    if (refusalToShow_) {
        refusalToShow_ = false;
        owner_.showSetpointRefusal();
    }
}

bool PollSession::send(const QByteArray& command, bool replyExpected, Route route, Route lateRoute)
{
    return submit({.id = nextExchangeId_++,
                   .bytes = command,
                   .handler = std::move(route),
                   .lateHandler = std::move(lateRoute)},
                  replyExpected);
}

bool PollSession::sendTo(int address, const QByteArray& command, bool replyExpected, Route route)
{
    return submit({.id = nextExchangeId_++, .bytes = command, .address = address, .handler = std::move(route)},
                  replyExpected);
}

bool PollSession::ask(Exchange exchange)
{
    exchange.id = nextExchangeId_++;
    return submit(std::move(exchange), true);
}

bool PollSession::sendText(const QString& text, bool replyExpected, Route route)
{
    return send(toWindows1252(text) + settings_.terminator, replyExpected, std::move(route));
}

bool PollSession::submit(Exchange exchange, bool replyExpected)
{
    if (!running_)
        return false;
    exchange.generation = *life_;
    exchange.round = round_;
    // Asking more ends an answer that knows no last line, though what is asked waits to go
    // out: what comes now may answer a copy still owed, never that answer.
    if (answerRest_ && !answerRest_->exchange.lastLine)
        answerRest_.reset();
    expireOwed();
    if (answersOwed() && !(replyExpected && queue_.empty() && mayAdopt(exchange))) {
        queueSend(std::move(exchange), replyExpected);
        return true;
    }
    if (!queue_.empty()) {
        // What was put off goes first.
        const std::shared_ptr<const int> life = life_;
        releaseQueue();
        if (!*life || !running_)
            return false;
        if (answersOwed()) {
            queueSend(std::move(exchange), replyExpected);
            return true;
        }
    }
    return sendNow(std::move(exchange), replyExpected);
}

void PollSession::queueSend(Exchange exchange, bool replyExpected)
{
    const int answersTaken = owed_.answersTaken();
    queueWork(
        [this, exchange = std::move(exchange), replyExpected, answersTaken] {
            // What it would ask again has been answered meanwhile.
            if (exchange.onlyIfUnanswered && owed_.answersTaken() != answersTaken)
                return;
            sendNow(exchange, replyExpected);
        },
        false);
}

bool PollSession::sendNow(Exchange exchange, bool replyExpected)
{
    if (!running_)
        return false;
    if (!connection().isOpen()) {
        owner_.trafficLog().add(QStringLiteral("not connected"));
        return false;
    }
    std::optional<Exchange> adopted;
    // Only what comes after a request answers it: an acknowledgement of a command that
    // expects none, or the reply of a step that ended, is dropped first.
    if (replyExpected) {
        const std::shared_ptr<const int> life = life_;
        consumeAcknowledgements();
        if (!*life)
            return false;
        // Asked again: what has come of the answer to the same question stays.
        adopted = adoptOwed(exchange);
        if (!adopted)
            startRequestClean();
    }
    keepInput_ = adopted.has_value();
    writeCommand(exchange.bytes);
    keepInput_ = false;
    owner_.logCommand(exchange.bytes);
    if (!replyExpected) {
        // A command leaves the request awaited waiting for its own answer, with its handler:
        // that answer is never taken for the command's acknowledgement.
        commandWritten();
        return true;
    }
    requestSent(std::move(exchange), std::move(adopted));
    watchdog_.stamp();
    if (settings_.cycle.options.timerWhileAwaiting || settings_.cycle.options.sendStartsPollTimer)
        owner_.pollTimerEnabled(true);
    return true;
}

void PollSession::requestSent(Exchange exchange, std::optional<Exchange> adopted, int written)
{
    ++requestsWritten_;
    // A request the window sends while another is awaited takes that one's place, as it
    // always has: the window has done with it.
    const qint64 now = Clock::monotonicMs();
    exchange.sentMs = now;
    exchange.firstSentMs = adopted ? adopted->firstSentMs : now;
    // Of copies written at once, the last is answered; the ones ahead of it only by an
    // instrument that has answered them before.
    exchange.sentTogether = std::max(written, 1);
    const int owedNow = answersEveryCopy_ ? exchange.sentTogether : 1;
    exchange.copies = (adopted ? std::max(adopted->copies, 0) : 0) + owedNow;
    // The same question asked again right after its answer was forgotten: that answer, if it
    // still comes, comes first, and this one's after it.
    if (std::optional<Exchange> forgotten = std::exchange(forgotten_, std::nullopt);
        forgotten && !adopted && !forgotten->answersAnything && forgotten->askedAgainBy(exchange)
        && (forgotten->id == exchange.id || owner_.asksTheSame(forgotten->bytes, exchange.bytes))) {
        exchange.copies += std::max(forgotten->copies, 1);
        exchange.firstSentMs = forgotten->firstSentMs;
        exchange.waitedOut = true;
        exchange.waitedOutCopies = std::max(forgotten->copies, 1);
    }
    if (adopted) {
        exchange.waitedOut = exchange.waitedOut || adopted->waitedOut;
        exchange.waitedOutCopies = adopted->waitedOutCopies;
        exchange.givenUpUntilMs = adopted->givenUpUntilMs;
        exchange.id = adopted->id;
        exchange.answerStep = adopted->answerStep;
        // Asked again for the sender that asked it (a resend): that sender is still told.
        if (!exchange.noAnswer) {
            exchange.noAnswer = std::move(adopted->noAnswer);
            exchange.generation = adopted->generation;
        }
    }
    lastRequest_ = exchange;
    inFlight_ = std::move(exchange);
}

void PollSession::commandWritten()
{
    ++requestsWritten_;
    ++unansweredCommands_;
    lastCommandMs_ = instrumentTimeMs();
    if (settings_.cycle.options.sendStartsPollTimer)
        owner_.pollTimerEnabled(true);
}

QString PollSession::lastRequestText() const
{
    return requestText(lastRequest());
}

QString PollSession::requestText(const QByteArray& request) const
{
    const QByteArray& end = settings_.terminator;
    return fromWindows1252(!end.isEmpty() && request.endsWith(end) ? request.chopped(end.size()) : request);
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
    const SendStyle& style = settings_.exchange.send;
    const bool purgedByWrite = style.purgeBefore || style.purgeInputBefore;
    InstrumentConnection& link = connection();
    // The rest of an answer that knows its last line comes before anything said to this
    // request: cut, it would wait for a last line that never comes, and take this
    // request's answer for its own.
    if (restOfAnswerAwaited())
        return;
    if (!purgedByWrite && link.isOpen() && !link.eventDriven())
        link.purge(true, false);
    framing_.startOver();
    unread_.clear();
}

void PollSession::resend()
{
    if (lastRequest_.bytes.isEmpty())
        return;
    // The same question again: it takes the answer of the copy given up on.
    giveUpAwaited();
    Exchange again = lastRequest_;
    again.answerStep = -1;
    // The copy given up on tells its sender, or hands that over to this one if it adopts it.
    again.noAnswer = {};
    submit(std::move(again), true);
}

void PollSession::resendLastStep()
{
    giveUpAwaited();
    steps_.reset(lastSentStep_);
    // A cycle that moves on before each command would otherwise send the step after it.
    repeatStep_ = true;
    sendNext();
}

void PollSession::restartUnattended(const std::function<void()>& restart)
{
    const std::shared_ptr<const int> life = life_;
    const bool outer = restartingByWatchdog_;
    restartingByWatchdog_ = true;
    // Whatever the restart does, nothing asked before it is filed after it.
    ++round_;
    restart();
    if (*life)
        restartingByWatchdog_ = outer;
}
