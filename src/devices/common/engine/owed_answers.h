#pragma once

#include "devices/common/engine/exchange.h"

#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the instrument still owes: answers to questions the window gave up on (they may
// still come, late), and acknowledgements of commands sent without awaiting an answer.
// Each with its deadline on the program's clock; oldest first, because the instrument
// answers in order.
class OwedAnswers {
public:
    struct Answer {
        Exchange exchange;
        qint64 untilMs = 0;
        // Something came for an answer of no known form: it is over once a tick finds
        // nothing more.
        bool heard = false;
        // One copy of the question has been answered; these are the others.
        bool partlyAnswered = false;
        // Copies asked one after another are answered one after another: each answer that
        // comes leaves the next owed this long again (-1: only until untilMs).
        qint64 eachMs = -1;
    };

    // An answer to `exchange` may still come until untilMs; partlyAnswered: another copy of
    // the question has been answered already.
    void oweAnswer(Exchange exchange, qint64 untilMs, bool partlyAnswered = false, qint64 eachMs = -1);
    // An answer came at nowMs: copies answered one after another owe the next one eachMs on.
    void answerCame(qint64 nowMs);
    // Forgets what can no longer come; true when something was forgotten. The sender of an
    // answer forgotten so is told (takeUnanswered); `forgotten` sees each answer forgotten.
    bool expire(qint64 nowMs, const std::function<void(const Answer& owed)>& forgotten = {});
    // Forgets everything (a connection that ended: nothing said on it comes on the next).
    void clear();
    // The head of an answer is held: every answer owed may still come until untilMs at
    // least, as long as that head is held; none: no head is held (any more), and each is
    // owed as long as its own time says.
    void holdForHead(std::optional<qint64> untilMs) { headHeldUntilMs_ = untilMs; }

    bool answersOwed() const { return !answers_.empty(); }
    bool empty() const { return answers_.empty() && acknowledgements_ == 0; }
    // When the last owed answer can no longer come; none when no answer is owed.
    std::optional<qint64> answersUntil() const;
    const std::deque<Answer>& answers() const { return answers_; }

    // The owed answer that `next` asks for again, taken out of the list: the request that
    // goes out now owes its copies too, and whichever answer comes first answers it.
    std::optional<Exchange> adopt(const std::function<bool(const Exchange& owed)>& asksAgain);
    // The oldest owed answer a reply fits, taken out of the list (the copies of it the reply
    // answers, one unless `copies` says more, where the instrument owes several: the rest
    // stay owed). An answer of no known form stays until a tick finds nothing more
    // (quietTick): its rest may follow.
    std::optional<Exchange> takeAnswer(const std::function<bool(const Exchange& owed)>& fits,
                                       const std::function<int(const Exchange& owed)>& copies = {});
    // Whether the last answer taken was the last of copies sent together, the others answered
    // before it (asked once, then false until the next such answer).
    bool takeEveryCopyAnswered() { return std::exchange(everyCopyAnswered_, false); }
    // A tick that found nothing: answers of no known form that came are over.
    void quietTick();
    // How many owed answers have come so far: a change tells that one came meanwhile.
    int answersTaken() const { return answersTaken_; }

    // ---- answers that can no longer come
    // An exchange given up on whose answer cannot come at all: its sender is told as of one
    // whose late-answer time is over.
    void unanswered(Exchange exchange);
    // The exchanges whose answers can no longer come and whose senders wait to be told,
    // oldest first; the list is emptied.
    std::vector<Exchange> takeUnanswered() { return std::exchange(unanswered_, {}); }

    // ---- acknowledgements
    void oweAcknowledgements(int count, qint64 untilMs);
    bool acknowledgementOwed() const { return acknowledgements_ > 0; }
    // The acknowledgements owed may still come until untilMs at least.
    void oweAcknowledgementsUntil(qint64 untilMs) { acknowledgementsUntilMs_ = std::max(acknowledgementsUntilMs_, untilMs); }
    // One acknowledgement came.
    void acknowledged();
    // An answer to a request sent after the commands came: their acknowledgements can no
    // longer come.
    void forgetAcknowledgements() { acknowledgements_ = 0; }

private:
    std::deque<Answer> answers_;
    std::vector<Exchange> unanswered_;
    int answersTaken_ = 0;
    bool everyCopyAnswered_ = false;
    int acknowledgements_ = 0;
    qint64 acknowledgementsUntilMs_ = 0;
    std::optional<qint64> headHeldUntilMs_;
};
