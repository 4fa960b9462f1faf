/*
 * Tracks what may still arrive after the session stopped waiting for it. A question given up on
 * enters through oweAnswer and leaves when a reply fits it, when the same question is asked again
 * and adopts it, or when its deadline passes. Expired ones move to a second list, from which their
 * senders are told. Acknowledgements are just a count under one shared deadline.
 */
#include "devices/common/engine/owed_answers.h"

#include <algorithm>

void OwedAnswers::oweAnswer(Exchange exchange, qint64 untilMs, bool partlyAnswered, qint64 eachMs)
{
    answers_.push_back({std::move(exchange), untilMs, false, partlyAnswered, eachMs});
}

void OwedAnswers::answerCame(qint64 nowMs)
{
    // A deadline is never shortened: with eachMs 2000 and untilMs 5000, an answer at 4000 moves it
    // to 6000, one at 2500 leaves it.
    for (Answer& owed : answers_)
        if (owed.eachMs >= 0)
            owed.untilMs = std::max(owed.untilMs, nowMs + owed.eachMs);
}


bool OwedAnswers::expire(qint64 nowMs, const std::function<void(const Answer& owed)>& forgotten)
{
    // Asked at every tick and every send: an instrument that answers in time owes nothing.
    if (empty())
        return false;
    const auto before = answers_.size();
    // While the head of an answer is held, none is over: its tail may make it any of them.
    if (!headHeldUntilMs_ || *headHeldUntilMs_ <= nowMs) {
        // Senders are noted before the erase destroys their exchanges. The callback must not
        // change answers_, which is being iterated.
        for (const Answer& owed : answers_)
            if (owed.untilMs <= nowMs) {
                if (forgotten)
                    forgotten(owed);
                unanswered(owed.exchange);
            }
        std::erase_if(answers_, [nowMs](const Answer& owed) { return owed.untilMs <= nowMs; });
    }
    bool forgot = answers_.size() != before;
    if (acknowledgements_ > 0 && acknowledgementsUntilMs_ <= nowMs) {
        acknowledgements_ = 0;
        forgot = true;
    }
    return forgot;
}

void OwedAnswers::clear()
{
    answers_.clear();
    // Senders still waiting to be told are dropped untold. answersTaken_ runs on, because queued
    // sends compare it with a saved value.
    unanswered_.clear();
    acknowledgements_ = 0;
    headHeldUntilMs_.reset();
}

void OwedAnswers::unanswered(Exchange exchange)
{
    if (exchange.noAnswer)
        unanswered_.push_back(std::move(exchange));
}

std::optional<qint64> OwedAnswers::answersUntil() const
{
    if (answers_.empty())
        return std::nullopt;
    qint64 until = headHeldUntilMs_.value_or(0);
    for (const Answer& owed : answers_)
        until = std::max(until, owed.untilMs);
    return until;
}

std::optional<Exchange> OwedAnswers::adopt(const std::function<bool(const Exchange&)>& asksAgain)
{
    // Only when it is the one answer owed: an answer owed before it would come first, and
    // be taken for the new request's.
    if (answers_.size() != 1 || !asksAgain(answers_.front().exchange))
        return std::nullopt;
    Exchange owed = std::move(answers_.front().exchange);
    owed.givenUpUntilMs = std::max(owed.givenUpUntilMs, answers_.front().untilMs);
    answers_.clear();
    return owed;
}

std::optional<Exchange> OwedAnswers::takeAnswer(const std::function<bool(const Exchange&)>& fits,
                                                const std::function<int(const Exchange&)>& copies)
{
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (!fits(it->exchange))
            continue;
        ++answersTaken_;
        // Copied before the count drops, so the caller sees the copies owed before this reply.
        Exchange answered = it->exchange;
        if (it->exchange.answersAnything)
            it->heard = true;
        else if ((it->exchange.copies -= copies ? std::max(copies(it->exchange), 1) : 1) <= 0) {
            // Two copies answered by two replies give true; one reply counted for both gives
            // false, as partlyAnswered was never set.
            everyCopyAnswered_ = it->partlyAnswered && it->exchange.sentTogether > 1;
            answers_.erase(it);
        }
        else
            it->partlyAnswered = true;
        return answered;
    }
    return std::nullopt;
}

void OwedAnswers::quietTick()
{
    std::erase_if(answers_, [](const Answer& owed) { return owed.heard; });
}

void OwedAnswers::oweAcknowledgements(int count, qint64 untilMs)
{
    if (count <= 0)
        return;
    acknowledgements_ += count;
    acknowledgementsUntilMs_ = std::max(acknowledgementsUntilMs_, untilMs);
}

void OwedAnswers::acknowledged()
{
    // Stops at zero: a negative count would keep empty() false.
    if (acknowledgements_ > 0)
        --acknowledgements_;
}
