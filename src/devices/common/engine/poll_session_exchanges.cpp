// What the instrument says, and what it still owes: the reading of replies, the answers
// given up on and the queue of what waits for them.

#include "devices/common/engine/poll_session.h"

#include "devices/common/widgets/traffic_log.h"
#include "platform/clock.h"
#include "platform/number_text.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
// Once one answer to a question asked twice has come, the other follows within about one
// answer time; this much more is allowed for the line.
constexpr qint64 secondAnswerSlackMs = 500;
// A command sent without awaiting a reply (a unit, remote, scan or set-up command) may
// still be answered: the next request first reads and drops a line for each such command,
// waiting for it until this long after the command went out.
constexpr int acknowledgementMs = 200;

// Replies cut at a line end are text: a byte beyond ASCII where a line begins is line noise.
bool isLineNoise(char byte)
{
    return static_cast<unsigned char>(byte) >= 0x7F;
}

qint64 instrumentTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}

// ---------------------------------------------------------------- what is owed

void PollSession::giveUpAwaited()
{
    if (!inFlight_)
        return;
    Exchange givenUp = std::move(*inFlight_);
    inFlight_.reset();
    const int ownMs = owner_.lateAnswerMsFor(givenUp.bytes);
    const int lateMs = ownMs >= 0 ? ownMs : settings_.exchange.matching.lateAnswerMs;
    if (lateMs > 0 && givenUp.copies > 0) {
        const qint64 until = owedUntilMs(givenUp, lateMs);
        owed_.oweAnswer(std::move(givenUp), until);
    } else {
        owed_.unanswered(std::move(givenUp));
    }
}

qint64 PollSession::owedUntilMs(const Exchange& givenUp, int lateMs) const
{
    // An instrument slower than the window's wait answers later than any constant would
    // allow: a lost answer may cost a second wait, a late one filed under the next request
    // costs a row.
    const qint64 now = Clock::monotonicMs();
    // Asked more than once, the copy asked last may be the one answered last, as late as
    // this instrument has been seen to take after it.
    const qint64 asked = givenUp.sentMs >= 0 ? givenUp.sentMs : givenUp.firstSentMs >= 0 ? givenUp.firstSentMs : now;
    const qint64 seen = longestAnswerMs_ >= 0 ? asked + longestAnswerMs_ : now;
    // A question this instrument leaves unanswered (a set command it never acknowledges)
    // costs no second wait at every cycle; still as long as the instrument has been seen to
    // take, since what was taken for one never answered may have been one answered late.
    if (unansweredQuestions_.contains(questionKey(givenUp)))
        return std::max(now, seen) + lateMs;
    const qint64 waited = givenUp.sentMs >= 0 ? std::max<qint64>(now - givenUp.sentMs, 0) : 0;
    // Cut short by a Start, it may still be answered within its own wait, and then as late
    // again as one given up at the end of that wait.
    const WatchdogPolicy& watchdog = settings_.cycle.watchdog;
    // A window that asks again at every quiet tick waits one tick.
    const qint64 ownWaitMs = givenUp.answerMs >= 0        ? givenUp.answerMs
                             : watchdog.restartOnEmptyTick ? owner_.pollIntervalMs()
                                                           : watchdog.ms;
    const qint64 wholeWait =
        startCutsShort_ && givenUp.sentMs >= 0 && waited < ownWaitMs ? givenUp.sentMs + 2 * ownWaitMs : now;
    // A request that took over an answer owed (the same question asked again after a Start
    // or a restart) owes that answer at least as long as it was owed before: the older copy
    // answers first, and its answer cut short would leave this one's to the next question.
    return std::max(std::max({now + waited, seen, wholeWait}) + lateMs, givenUp.givenUpUntilMs);
}

void PollSession::questionAnswered(const Exchange& exchange, qint64 now)
{
    longestAnswerMs_ = std::max(longestAnswerMs_, now - exchange.sentMs);
    lastAnswerMs_ = now;
    if (exchange.step >= 0) {
        if (std::size_t(exchange.step) >= answeredSteps_.size())
            answeredSteps_.resize(std::size_t(exchange.step) + 1, false);
        answeredSteps_[std::size_t(exchange.step)] = true;
    } else {
        answeredCommands_.insert(exchange.bytes);
    }
    // Every reply passes here: the key is built only when a question was ever left unanswered.
    if (!unansweredQuestions_.empty())
        unansweredQuestions_.erase(questionKey(exchange));
}

QByteArray PollSession::questionKey(const Exchange& exchange)
{
    return exchange.step >= 0 ? QByteArray("step ") + QByteArray::number(exchange.step) : exchange.bytes;
}

bool PollSession::everAnswered(const Exchange& exchange) const
{
    if (exchange.step >= 0)
        return std::size_t(exchange.step) < answeredSteps_.size() && answeredSteps_[std::size_t(exchange.step)];
    return answeredCommands_.contains(exchange.bytes);
}

void PollSession::everyCopyAnswered()
{
    answersEveryCopy_ = true;
    copiesLeftUnanswered_ = 0;
}

void PollSession::answerForgotten(const OwedAnswers::Answer& owed)
{
    const Exchange& exchange = owed.exchange;
    // A copy sent ahead of the request went unanswered, time after time: from now on only the
    // request is owed. Once may be a reply lost on the line.
    if (owed.partlyAnswered && exchange.sentTogether > 1 && ++copiesLeftUnanswered_ >= 3)
        answersEveryCopy_ = false;
    // Forgotten is not lost: where an answer names no question, any other question asked now
    // would take it for its own.
    if (settings_.exchange.matching.answersNameNoQuestion && exchange.step >= 0 && !exchange.answersAnything
        && exchange.id >= firstOfStartId_)
        askAgainStep_ = exchange.step;
    if (owed.partlyAnswered || owed.heard || exchange.answersAnything)
        return;
    forgotten_ = exchange;
    answerLost_ = true;
    // Nothing came for it, from an instrument that answered just before it was asked: it
    // leaves this question unanswered. After a silence nothing is learnt: the instrument
    // may only have been away. A question it has answered before it answers: this answer
    // was lost on the line, and the next one given up on is owed a whole wait again.
    const qint64 lastWaitMs = std::max<qint64>(settings_.cycle.watchdog.ms, settings_.exchange.matching.lateAnswerMs);
    if (lastAnswerMs_ >= 0 && exchange.firstSentMs >= 0 && exchange.firstSentMs - lastAnswerMs_ <= lastWaitMs
        && !everAnswered(exchange))
        unansweredQuestions_.insert(questionKey(exchange));
}

bool PollSession::answersOwed() const
{
    if (!owed_.answersOwed())
        return false;
    const std::optional<qint64> until = owed_.answersUntil();
    return until && Clock::monotonicMs() < *until;
}

bool PollSession::holdingForLateAnswer() const
{
    return answersOwed();
}

qint64 PollSession::lateAnswerHoldMs() const
{
    if (!answersOwed())
        return 0;
    return std::max<qint64>(*owed_.answersUntil() - Clock::monotonicMs(), 0);
}

void PollSession::expireOwed()
{
    // Asked at every tick and every send: an instrument that answers in time owes nothing,
    // and has no part held, so the clock is not read.
    if (owed_.empty() && framing_.count() == 0) {
        partHeldSinceMs_ = -1;
        owed_.holdForHead(std::nullopt);
        return;
    }
    const qint64 now = Clock::monotonicMs();
    // What the framing began to hold while nothing was in flight is the head of an answer
    // owed: its tail may follow a pause as long as one the window waits through for an
    // answer in flight, and until then it is owed, so the tail completes it and is never
    // read alone. A part that came while a request was in flight and was given up on waits
    // only the late-answer time, as that request's answer does (-2).
    if (framing_.count() == 0)
        partHeldSinceMs_ = -1;
    else if (inFlight_)
        partHeldSinceMs_ = -2;
    else if (partHeldSinceMs_ == -1)
        partHeldSinceMs_ = now;
    // Only as long as it is held: a part that went, as an answer or as what answers nothing,
    // owes nothing more, and what is owed is owed as long as it was before it came.
    owed_.holdForHead(partHeldSinceMs_ >= 0 ? std::optional(partHeldSinceMs_ + settings_.cycle.watchdog.ms
                                                                + settings_.exchange.matching.lateAnswerMs)
                                            : std::nullopt);
    // An acknowledgement comes before the answer of the request sent after its command: as
    // long as that answer is awaited, the acknowledgement may still come first.
    if (inFlight_ && owed_.acknowledgementOwed())
        owed_.oweAcknowledgementsUntil(now + std::max(settings_.exchange.matching.lateAnswerMs, acknowledgementMs));
    const bool hadAnswers = owed_.answersOwed();
    owed_.expire(now, [this](const OwedAnswers::Answer& owed) { answerForgotten(owed); });
    if (hadAnswers && !owed_.answersOwed() && !inFlight_) {
        // A part of an answer that can no longer come answers nothing asked after it.
        framing_.clear();
        unread_.clear();
    }
}

bool PollSession::beginsNoLine(char byte) const
{
    // Replies cut at a line end are text: a byte beyond ASCII where a line would begin, while
    // nothing asked waits for its answer, is line noise, not the head of an answer owed. (In
    // front of the answer awaited, the window's check judges the line it makes.)
    return !inFlight_ && framing_.completion() == ReplyCompletion::Line && framing_.count() == 0
           && isLineNoise(byte);
}

bool PollSession::mayAdopt(const Exchange& next) const
{
    // The one answer owed, to the very question asked again (the window may say two texts
    // ask the same), from the same instrument.
    const std::deque<OwedAnswers::Answer>& answers = owed_.answers();
    if (answers.size() != 1)
        return false;
    const Exchange& owed = answers.front().exchange;
    return !owed.answersAnything && owed.askedAgainBy(next)
           && (owed.id == next.id || owner_.asksTheSame(owed.bytes, next.bytes));
}

std::optional<Exchange> PollSession::adoptOwed(const Exchange& next)
{
    expireOwed();
    if (!mayAdopt(next))
        return std::nullopt;
    return owed_.adopt([](const Exchange&) { return true; });
}

// ---------------------------------------------------------------- the queue

void PollSession::queueWork(std::function<void()> work, bool cycleSend)
{
    owner_.pollTimerEnabled(true);
    if (cycleSend && cycleSendQueued())
        return;
    queue_.push_back({std::move(work), cycleSend});
}

bool PollSession::cycleSendQueued() const
{
    return std::any_of(queue_.begin(), queue_.end(), [](const Queued& queued) { return queued.cycleSend; });
}

bool PollSession::afterLateAnswer(std::function<void()> work)
{
    expireOwed();
    if (!answersOwed() && queue_.empty()) {
        work();
        return true;
    }
    queueWork(std::move(work), false);
    return false;
}

void PollSession::releaseQueue()
{
    const std::shared_ptr<const int> life = life_;
    const int generation = *life;
    expireOwed();
    // The restart or request put off comes a whole watchdog time before its silence counts.
    if (!queue_.empty() && !answersOwed())
        watchdog_.stamp();
    while (!queue_.empty() && !answersOwed()) {
        const Queued next = std::move(queue_.front());
        queue_.pop_front();
        next.work();
        // A new generation dropped the rest.
        if (!*life || *life != generation)
            return;
    }
}

// ---------------------------------------------------------------- acknowledgements

bool PollSession::owedAnswerFits(const QString& reply) const
{
    const std::deque<OwedAnswers::Answer>& answers = owed_.answers();
    return std::any_of(answers.begin(), answers.end(),
                       [&](const OwedAnswers::Answer& owed) { return fits(owed.exchange, reply); });
}

bool PollSession::isAcknowledgement(const QString& reply) const
{
    // Commands sent since the request before them, whose acknowledgement may still come.
    const bool beforeRequest = !inFlight_ && unansweredCommands_ > 0;
    if (!beforeRequest && !owed_.acknowledgementOwed())
        return false;
    // Known by the form the window gives (a window whose check of a reading refuses its
    // acknowledgements never files one, however late it comes).
    if (const std::optional<bool> form = owner_.acknowledgementForm(reply))
        return *form;
    // An answer given up on was asked before the commands: it comes before their
    // acknowledgements, and a line it takes is that answer. Taken for an acknowledgement, it
    // would also make an instrument that never acknowledges one that does.
    if (owedAnswerFits(reply))
        return false;
    // Otherwise whatever comes before the next request; once it is out, the next line from
    // an instrument known to acknowledge, whatever it says: it answers in order, so its
    // answer comes after the acknowledgement, and a check of the answer that lets "OK" pass
    // would file the acknowledgement as the reading and every answer after it one late.
    // One never seen to acknowledge owes none: its answer is the answer.
    return beforeRequest || acknowledges_;
}

void PollSession::consumeAcknowledgements()
{
    const int expected = std::exchange(unansweredCommands_, 0);
    if (expected <= 0)
        return;
    const qint64 commandMs = lastCommandMs_;
    // What does not come in time may still come before the answer to the request; it is
    // then known by its form.
    const auto stillOwed = [&](int lines) {
        const qint64 owedMs = std::max(settings_.exchange.matching.lateAnswerMs, acknowledgementMs);
        owed_.oweAcknowledgements(expected - lines, Clock::monotonicMs() + owedMs);
    };
    InstrumentConnection& link = connection();
    if (!link.isOpen() || link.eventDriven() || framing_.completion() != ReplyCompletion::Line) {
        stillOwed(0);
        return;
    }
    // A read at the port with a time-out, as long as the instrument takes to answer: the
    // time the instrument has had since the command counts, whatever the program did.
    const qint64 untilMs = commandMs + acknowledgementMs;
    if (!answersOwed() && !inFlight_) {
        framing_.clear();
        unread_.clear();
    }
    const std::shared_ptr<const int> life = life_;
    int lines = 0;
    while (lines < expected) {
        // A line at a time, so the next request's answer is not touched.
        for (int waiting = std::max(link.bytesWaiting(), 0); waiting > 0 && lines < expected; --waiting) {
            const QByteArray byte = link.read(1);
            if (byte.isEmpty())
                break;
            const std::optional<QByteArray> line = framing_.feed(byte.at(0));
            if (!line || line->isEmpty())
                continue;
            const QString text = owner_.replyText(*line);
            // Read before the request goes out, a line is the commands' acknowledgement,
            // unless the window knows it by a form this line has not.
            const std::optional<bool> form = owner_.acknowledgementForm(text);
            if (form.value_or(!owedAnswerFits(text))) {
                ++lines;
                acknowledges_ = acknowledges_ || !answerLost_ || form.has_value();
                // Shown as it came, as everything the session drops.
                owner_.trafficLog().add(text);
                continue;
            }
            // A reading is never an acknowledgement: an answer owed takes it, or it answers
            // no request (the window may still file a reading that names its channel).
            if (const std::optional<Exchange> late =
                    owed_.takeAnswer([&](const Exchange& owed) { return fits(owed, text); }))
                lateAnswer(*late, *line);
            else
                owner_.replyRefused(text);
            if (!*life)
                return;
        }
        const qint64 leftMs = untilMs - instrumentTimeMs();
        if (lines >= expected || leftMs <= 0 || !link.waitForBytes(int(leftMs)))
            break;
    }
    if (!answersOwed() && !inFlight_)
        framing_.clear();
    stillOwed(lines);
}

// ---------------------------------------------------------------- replies

bool PollSession::fits(const Exchange& exchange, const QString& reply) const
{
    if (exchange.answersAnything)
        return true;
    // A reading is only what the reading's check accepts, whoever asked for it.
    PollSession& self = const_cast<PollSession&>(*this);
    const Exchange* before = std::exchange(self.answering_, &exchange);
    const bool awaited = inFlight_ && &exchange == &*inFlight_;
    const bool fitting = exchange.handler ? owner_.replyFitsRequest(exchange.bytes, reply)
                         : awaited || exchange.answerStep < 0 ? owner_.replyFitsStep(steps_.step(), reply)
                                                              : owner_.replyFitsStep(exchange.answerStep, reply);
    self.answering_ = before;
    return fitting;
}

int PollSession::copiesAnswered(const Exchange& exchange, const QString& reply, bool awaited)
{
    if (exchange.handler || exchange.answersAnything)
        return 1;
    const Exchange* before = std::exchange(answering_, &exchange);
    const int step = awaited || exchange.answerStep < 0 ? steps_.step() : exchange.answerStep;
    const int answers = std::max(owner_.answersIn(step, reply), 1);
    answering_ = before;
    // Both copies of a question sent twice at once answered: from now on the copy that goes
    // ahead is owed an answer as the request is.
    if (exchange.sentTogether > 1 && answers > 1)
        everyCopyAnswered();
    return answers;
}

bool PollSession::answerFollows(const QByteArray& bytes, const QByteArray& read, qsizetype from) const
{
    if (!settings_.exchange.matching.oneReplyPerAnswer || !inFlight_ || bytes.isEmpty())
        return false;
    const QString reply = owner_.replyText(bytes);
    // Only a reply the request in flight would take: an acknowledgement or an answer owed
    // is taken for what it is.
    if (isAcknowledgement(reply) || !fits(*inFlight_, reply))
        return false;
    for (const OwedAnswers::Answer& owed : owed_.answers())
        if (fits(owed.exchange, reply))
            return false;
    // The framing as it stands after this reply cuts what was read with it.
    ReplyFraming ahead = framing_;
    for (qsizetype i = from; i < read.size(); ++i) {
        const std::optional<QByteArray> next = ahead.feed(read.at(i));
        if (!next || next->isEmpty())
            continue;
        const QString text = owner_.replyText(*next);
        if (!owner_.acknowledgementForm(text).value_or(false) && fits(*inFlight_, text))
            return true;
    }
    return false;
}

QByteArray PollSession::withoutNoiseAhead(const QByteArray& line) const
{
    // Replies cut at a line end are text: bytes beyond ASCII in front of a line that nothing
    // takes whole are line noise that came before the answer (while its request was awaited,
    // or held since one was given up on), and cost the answer behind them if judged with it.
    if (framing_.completion() != ReplyCompletion::Line)
        return line;
    qsizetype noise = 0;
    while (noise < line.size() && isLineNoise(line.at(noise)))
        ++noise;
    if (noise == 0 || noise == line.size())
        return line;
    const auto taken = [&](const QByteArray& bytes) {
        const QString reply = owner_.replyText(bytes);
        return (inFlight_ && fits(*inFlight_, reply)) || owedAnswerFits(reply);
    };
    const QByteArray rest = line.mid(noise);
    return !taken(line) && taken(rest) ? rest : line;
}

void PollSession::completeReply(const QByteArray& received)
{
    const QByteArray bytes = withoutNoiseAhead(received);
    const QString reply = owner_.replyText(bytes);
    // The instrument answers in order: the lines of an answer in several lines come before
    // anything else it says.
    if (restOfAnswer(bytes, reply))
        return;
    // An acknowledgement owed, known by its form: it comes before the answer after it.
    if (!bytes.isEmpty() && isAcknowledgement(reply)) {
        if (owed_.acknowledgementOwed())
            owed_.acknowledged();
        else if (unansweredCommands_ > 0)
            --unansweredCommands_;
        acknowledges_ = acknowledges_ || !answerLost_ || owner_.acknowledgementForm(reply).has_value();
        owner_.trafficLog().add(reply);
        framing_.clear();
        return;
    }
    // An answer owed to a request given up on, oldest first, each by its own check.
    if (owed_.answersOwed())
        if (const std::optional<Exchange> late =
                owed_.takeAnswer([&](const Exchange& owed) { return fits(owed, reply); },
                                 [&](const Exchange& owed) { return copiesAnswered(owed, reply, false); })) {
            framing_.clear();
            owed_.answerCame(Clock::monotonicMs());
            if (owed_.takeEveryCopyAnswered())
                everyCopyAnswered();
            lateAnswer(*late, bytes);
            return;
        }
    if (inFlight_ && !fits(*inFlight_, reply)) {
        // Not the answer: it is logged and dropped, and the answer is still awaited. An echo
        // or line noise answers nothing; only a frame of the answer's own kind (a counted or
        // checked frame) that fails its check is the answer, garbled, to a copy of the
        // question: one answer per question, so that copy is owed no more.
        if (framing_.completion() == ReplyCompletion::KnownLength || framing_.completion() == ReplyCompletion::StxEtxCheck)
            --inFlight_->copies;
        owner_.replyRefused(reply);
        framing_.clear();
        return;
    }
    if (!inFlight_) {
        // Nothing asked it and nothing owes it: whatever it looks like, it is no reading of
        // the step that stands now. Logged and dropped.
        owner_.replyRefused(reply);
        framing_.clear();
        return;
    }
    answered(reply);
}

void PollSession::answerBegan(const Exchange& exchange, const QString& reply, bool late)
{
    answerRest_.reset();
    if (exchange.severalLines && !(exchange.lastLine && exchange.lastLine(reply)))
        answerRest_ = AnswerRest{exchange, late, requestsWritten_};
}

bool PollSession::restOfAnswer(const QByteArray& bytes, const QString& reply)
{
    if (!answerRest_)
        return false;
    // The instrument answers in order: an answer that knows its last line is whole before
    // the next begins, whatever went out meanwhile (a question asked again once its first
    // line came late). One that does not is ended by what goes out after it: the lines after
    // that answer what went out.
    if (!answerRest_->exchange.lastLine && answerRest_->writes != requestsWritten_) {
        answerRest_.reset();
        return false;
    }
    const AnswerRest rest = *answerRest_;
    if (rest.exchange.lastLine && rest.exchange.lastLine(reply))
        answerRest_.reset();
    framing_.clear();
    const std::shared_ptr<const int> life = life_;
    const Exchange* before = std::exchange(answering_, &rest.exchange);
    if (rest.late) {
        if (rest.exchange.lateHandler && rest.exchange.round == round_)
            rest.exchange.lateHandler(reply);
        else
            owner_.lateReplyDropped(bytes);
    } else if (rest.exchange.handler) {
        rest.exchange.handler(reply);
    } else {
        owner_.parseReply(steps_.step(), reply);
    }
    if (*life)
        answering_ = before;
    return true;
}

void PollSession::lateAnswer(const Exchange& exchange, const QByteArray& bytes)
{
    if (exchange.sentMs >= 0)
        questionAnswered(exchange, Clock::monotonicMs());
    answerBegan(exchange, owner_.replyText(bytes), true);
    const std::shared_ptr<const int> life = life_;
    const Exchange* before = std::exchange(answering_, &exchange);
    // Asked before a Start, a restart or a rebuild: the row it names belongs to a cycle
    // that has ended, whatever a time-out since left owed.
    if (exchange.lateHandler && exchange.round == round_)
        exchange.lateHandler(owner_.replyText(bytes));
    else
        owner_.lateReplyDropped(bytes);
    if (*life)
        answering_ = before;
}

void PollSession::answered(const QString& reply)
{
    const std::shared_ptr<const int> life = life_;
    const int generation = *life;
    const qint64 now = Clock::monotonicMs();
    // Nothing asked before the answer can be answered after it.
    owed_.forgetAcknowledgements();
    answerLost_ = false;
    std::optional<Exchange> exchange = std::exchange(inFlight_, std::nullopt);
    if (exchange)
        answerBegan(*exchange, reply, false);
    // What was read may answer more than one copy of the question (all that came at a tick).
    const int answers = exchange ? copiesAnswered(*exchange, reply, true) : 0;
    int unanswered = exchange ? exchange->copies - answers : 0;
    // Copies written at once to an instrument seen to leave those ahead unanswered, owed once,
    // and more answers than that came: one of them is a copy asked before, answered late
    // rather than never, so the copies of this request may be answered as well, the last after
    // this reply. Owed, that answer costs a wait where none follows; forgotten, a row.
    if (exchange && exchange->sentTogether > 1 && exchange->copies < exchange->sentTogether && answers > exchange->copies)
        unanswered = exchange->sentTogether - exchange->copies;
    if (unanswered > 0) {
        // Asked twice: the other answer follows within about one answer time (the time
        // this instrument took when asked once, or else the time this answer took).
        Exchange rest = *exchange;
        rest.copies = unanswered;
        // Answered: its sender has nothing more to hear.
        rest.noAnswer = {};
        const qint64 answerMs = answerTimeMs_ >= 0 ? answerTimeMs_ : now - exchange->sentMs;
        const qint64 leastMs = settings_.exchange.matching.lateAnswerMs;
        qint64 untilMs = std::max(now + leastMs, exchange->sentMs + answerMs + secondAnswerSlackMs);
        // Asked again when the copy before was given up on: that copy stays owed as long as
        // the give-up owed it, whichever copy this answer answers. Forgotten sooner, its
        // answer would be taken for the next channel's and every reading after it filed one
        // row on.
        if (!exchange->waitedOut)
            untilMs = std::max(untilMs, exchange->givenUpUntilMs);
        // The copy asked last may take as long as this instrument has been seen to take:
        // an answer that came sooner answers a copy asked before it.
        if (longestAnswerMs_ >= 0)
            untilMs = std::max(untilMs, exchange->sentMs + longestAnswerMs_ + leastMs);
        // The other copy is one waited out, owed its whole time already: it answers first if it
        // comes at all, so this answer is either the copy asked last's, and nothing more comes,
        // or the one waited out's, and the copy asked last follows within the time this
        // instrument takes. Owed the late-answer time again, one lost answer would hold the
        // cycle twice.
        // Where an answer names no question, a question given up on is asked again until it
        // is answered, and every copy before the last was waited out, however many; so is
        // every copy of one asked again each time its answer was forgotten.
        const bool othersWaitedOut = unanswered == 1 || unanswered <= exchange->waitedOutCopies
                                     || (settings_.exchange.matching.answersNameNoQuestion && exchange->givenUpUntilMs < 0);
        if (exchange->waitedOut && othersWaitedOut && exchange->sentTogether == 1)
            untilMs = exchange->sentMs + std::max({now - exchange->sentMs, answerMs, longestAnswerMs_})
                      + secondAnswerSlackMs;
        // Where an answer names no question, the copy asked last would be taken for the next
        // question's answer. This one came later after that copy than this instrument takes:
        // it may be the first copy's, as late as that, and the copy asked last then follows
        // as late after it was asked, or the late-answer time later. One that came as soon as
        // this instrument answers is that copy's: a lost answer costs no second wait.
        if (settings_.exchange.matching.answersNameNoQuestion && exchange->firstSentMs >= 0) {
            const qint64 tookMs = now - exchange->firstSentMs;
            const qint64 afterLastMs = now - exchange->sentMs;
            // Asked again after its answer was forgotten, the first copy went out a wait and
            // more before: it is that late if this answer came later than any this
            // instrument has given.
            if (exchange->waitedOut && afterLastMs > std::max(answerMs, longestAnswerMs_))
                untilMs = std::max(untilMs, exchange->sentMs + tookMs + leastMs);
            // Else the first copy is that late only within three waits and the late-answer
            // time; later, the instrument was away rather than slow, and owing so long would
            // hold the cycle long after it is back. What an answer to copies took says
            // nothing of how soon this instrument answers: it was timed from the copy asked
            // last, whichever it answered.
            else if (!exchange->waitedOut && afterLastMs > std::max(answerMs, longestLoneAnswerMs_)
                     && tookMs <= 3 * settings_.cycle.watchdog.ms + leastMs)
                untilMs = std::max(untilMs, exchange->sentMs + tookMs + leastMs);
        }
        // Asked again after a give-up, this answer may be an earlier copy's, as late as that:
        // then the others follow one after another, as they were asked, each within about
        // the time between two copies, and the copy asked last is owed at least as long as a
        // give-up now would owe it (copies asked at uneven times, a setpoint's restart and
        // then a time-out, answer further apart than their mean). Owed so until the
        // instrument is seen to leave copies unanswered: too long costs a wait when a copy
        // was lost; too short, a row.
        qint64 eachMs = -1;
        if (answersEveryCopy_ && !exchange->waitedOut && exchange->firstSentMs >= 0
            && exchange->firstSentMs < exchange->sentMs && exchange->copies > 1) {
            const qint64 betweenMs = (exchange->sentMs - exchange->firstSentMs) / (exchange->copies - 1);
            untilMs = std::max(untilMs, now + betweenMs + secondAnswerSlackMs);
            untilMs = std::max(untilMs, owedUntilMs(*exchange, leastMs));
            // Once one more has come, the instrument is answering them: each may be as late
            // as an answer may come.
            eachMs = std::max(betweenMs + secondAnswerSlackMs, leastMs);
        }
        owed_.oweAnswer(rest, untilMs, true, eachMs);
    } else if (exchange && exchange->copies <= 1) {
        answerTimeMs_ = now - exchange->sentMs;
        longestLoneAnswerMs_ = std::max(longestLoneAnswerMs_, answerTimeMs_);
    }
    // Learnt from the copy asked last: which copy an answer answers is not known, and an
    // instrument that lost the first must not be taken for one that slow.
    if (exchange && exchange->sentMs >= 0)
        questionAnswered(*exchange, now);
    if (settings_.cycle.options.timerWhileAwaiting)
        owner_.pollTimerEnabled(false);
    if (settings_.cycle.watchdog.stampedByReplies)
        watchdog_.stamp();
    // A request that named its handler decides itself what comes next.
    const bool routed = exchange && exchange->handler;
    if (routed) {
        const Exchange* before = std::exchange(answering_, &*exchange);
        exchange->handler(reply);
        if (*life)
            answering_ = before;
    } else {
        owner_.parseReply(steps_.step(), reply);
    }
    if (!*life)
        return;
    owner_.replyHandled(reply);
    if (!*life)
        return;
    framing_.clear();
    // A handler that restarted the cycle meanwhile (a setpoint written from the
    // hand-over) has sent its own command; sending again would shift the steps.
    if (routed || generation != *life)
        return;
    const CycleOptions& cycle = settings_.cycle.options;
    if (cycle.pauseAfterReplyMs > 0) {
        wait(cycle.pauseAfterReplyMs, !cycle.pauseBlocks);
        if (*life != generation)
            return;
    }
    owner_.continueAfterReply();
}

// ---------------------------------------------------------------- reading

bool PollSession::watchdogArmed() const
{
    const WatchdogPolicy& policy = settings_.cycle.watchdog;
    if (policy.action == TimeoutAction::None)
        return false;
    if (policy.armedAfterFirstRead && !instrumentKnown())
        return false;
    return true;
}

bool PollSession::instrumentKnown() const
{
    return firstByteRead_ || readAt_ == target_;
}

void PollSession::bytesRead()
{
    firstByteRead_ = true;
    readAt_ = target_;
}

void PollSession::tick()
{
    // A box opened while a reply is handled runs timers; a nested tick would
    // read into the buffer the outer one is working on.
    if (inTick_ || writingSetpoint_)
        return;
    inTick_ = true;
    const std::shared_ptr<const int> life = life_;
    const bool timerStops = settings_.cycle.options.timerStopsAtTick;
    if (timerStops)
        owner_.pollTimerEnabled(false);
    const WatchdogPolicy& policy = settings_.cycle.watchdog;
    InstrumentConnection& link = connection();
    const int queued = link.eventDriven() ? 0 : std::max(link.bytesWaiting(), 0);
    // Waiting for what is owed before anything else goes out: the silence of a request not
    // yet sent is no silence. An answer read at this tick came in time, whenever in the
    // interval it came: what is owed is forgotten only after the reading.
    const bool waitingForOwed = !inFlight_ && (owed_.answersOwed() || !queue_.empty());
    const bool armed = !waitingForOwed && watchdogArmed();
    // A network connection hands its bytes over as they come: a tick since which none
    // came is a quiet one, as a serial tick that finds none waiting.
    const bool nothing = link.eventDriven() ? !std::exchange(bytesSinceTick_, false)
                                            : queued == 0 && unread_.isEmpty();
    const auto readWaiting = [&] {
        const QByteArray bytes = unread_ + (queued > 0 ? link.read(queued) : QByteArray());
        unread_.clear();
        if (!bytes.isEmpty())
            bytesRead();
        if (feedBytes(bytes, true) && *life)
            if (const auto reply = framing_.endOfTick())
                completeReply(*reply);
    };
    bool silent = armed && (watchdog_.expired() || (nothing && policy.restartOnEmptyTick));
    bool read = false;
    if (silent && !nothing && inFlight_ && !link.eventDriven()) {
        // What waits at this tick came in time, whenever in the interval it came: an
        // instrument as slow as the watchdog's ticks is read, not asked twice and shown
        // missing for an answer already at the port. Silent only if it did not answer.
        const int written = requestsWritten_;
        readWaiting();
        read = true;
        if (!*life)
            return;
        silent = inFlight_ && requestsWritten_ == written && watchdogArmed() && watchdog_.expired();
    }
    if (silent) {
        silentAddress_ = inFlight_ ? std::optional(inFlight_->address) : std::nullopt;
        giveUpAwaited();
        owner_.replyTimedOut();
        if (*life)
            silentAddress_.reset();
    } else if (armed && nothing && policy.countdownLines) {
        owner_.trafficLog().addBeyondLimit(QStringLiteral("Interface re-starting in: ")
                                           + timeText(double(watchdog_.remainingMs()) / Clock::msPerDay));
    } else if (!nothing && !link.eventDriven() && !read) {
        readWaiting();
    }
    if (!*life)
        return;
    // A request awaited only so long is given up on once this tick has read what came.
    if (inFlight_ && inFlight_->answerMs >= 0 && Clock::monotonicMs() - inFlight_->sentMs >= inFlight_->answerMs)
        giveUpAwaited();
    expireOwed();
    if (nothing)
        owed_.quietTick();
    for (const Exchange& unanswered : owed_.takeUnanswered()) {
        if (unanswered.generation == *life)
            unanswered.noAnswer();
        if (!*life)
            return;
    }
    if (running_ && !queue_.empty())
        releaseQueue();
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
        if (beginsNoLine(bytes.at(i))) {
            // Dropped as it comes: held, it would be taken for the head of an answer owed
            // and keep the next question waiting a whole wait for its tail.
            owner_.replyRefused(owner_.replyText(bytes.mid(i, 1)));
            if (!*life)
                return false;
            continue;
        }
        if (const auto reply = framing_.feed(bytes.at(i))) {
            if (answerFollows(*reply, bytes, i + 1)) {
                // An answer to a question given up on and forgotten, in front of this one's.
                owner_.replyRefused(owner_.replyText(*reply));
                framing_.clear();
            } else {
                readBehindReply_ = int(bytes.size() - (i + 1));
                completeReply(*reply);
                if (*life)
                    readBehindReply_ = 0;
            }
        }
        if (!*life)
            return false;
        const bool goOn = !byteHook || owner_.byteRead(bytes.at(i));
        if (!*life)
            return false;
        // A request that asks again what is owed (sent twice now) may be answered by the
        // rest: it is the answer to the copy asked before. Asked only once a request went
        // out or the step ended: at every other byte it would decide nothing.
        const bool requestWent = requestsWritten_ != requests;
        const bool stepEnded = generation != *life || drains != drains_;
        if ((requestWent || stepEnded) && !answersOwed() && !(inFlight_ && inFlight_->copies > 1)) {
            if (requestWent) {
                // Read before the request that went out meanwhile, so none of it answers that.
                unread_.clear();
                return false;
            }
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
    bytesRead();
    bytesSinceTick_ = true;
    if (framing_.completion() == ReplyCompletion::ReadEvent) {
        completeReply(framing_.takeReadEvent(bytes, framing_.cap()));
        return;
    }
    feedBytes(bytes, false);
}

void PollSession::timedOut()
{
    const WatchdogPolicy& policy = settings_.cycle.watchdog;
    const TimeoutAction action = policy.action;
    if (action == TimeoutAction::None)
        return;
    const std::shared_ptr<const int> life = life_;
    if (policy.silenceMarksRowsMissing) {
        // On a line that several instruments share, only the one whose answer is awaited
        // (or was, until the time-out gave it up) fell silent.
        const std::optional<int> address = inFlight_ ? inFlight_->address : silentAddress_.value_or(std::nullopt);
        if (address)
            owner_.markAddressMissing(*address);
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
    // Nothing is purged while an answer owed may still come: its bytes would be cut, and
    // their tail read as an answer.
    if (policy.purgeOnTimeout && connection().isOpen() && !answersOwed())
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
        return;
    case TimeoutAction::ResendRequest:
        resend();
        return;
    case TimeoutAction::Restart:
        restartUnattended([this] { owner_.restartWithStart(); });
        return;
    case TimeoutAction::Own:
        restartUnattended([this] { owner_.restartAfterSilence(); });
        return;
    }
}
