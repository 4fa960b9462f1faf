#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// Where an answer goes: the request that asked for it names its handler.
using AnswerHandler = std::function<void(const QString& reply)>;
// What the request's sender is told once its answer can no longer come.
using NoAnswerHandler = std::function<void()>;

// One question put to the instrument, kept whole from the moment it goes out until its
// answer has come or can no longer come. An instrument on a serial line answers in order,
// one answer per question, possibly late, possibly never; keeping each question as one
// object is what lets every path agree on what an answer belongs to.
struct Exchange {
    // The same number for every copy of one question (a resend asks the same again).
    int id = 0;
    QByteArray bytes;
    // The instrument asked, on a line that several share; none where one holds the line.
    std::optional<int> address;
    // The poll step it reads; -1 for a request with its own handler. Its answer is checked
    // as the cycle's step then stands (answerStep: moved on already where the cycle moves
    // on when it sends).
    int step = -1;
    int answerStep = -1;
    // Its own handler; none: the cycle's reply handler of its step.
    AnswerHandler handler;
    // Where its answer goes when it comes after the exchange was given up on (a window that
    // files every answer in the row of what asked for it); none: the window's lateReplyDropped.
    AnswerHandler lateHandler;
    // How long after it went out its answer is awaited before it is given up on (and then
    // owed for the late-answer time, as one the watchdog gave up on); -1: until the watchdog
    // gives it up, a new generation ends it, or a later request takes its place.
    int answerMs = -1;
    // Called once its answer can no longer come: it was given up on and its late-answer time
    // is over with no answer, or it was given up on with none to wait for (no late-answer
    // time, or a garbled answer to it came meanwhile). Never for what a new generation ended
    // (the sender's guard tells it), nor for one a later request took the place of (its
    // sender has done with it). Called by the session's tick, once the tick has read what
    // came.
    NoAnswerHandler noAnswer;
    // The session's generation when its sender asked it.
    int generation = 0;
    // The Starts, restarts, closes and rebuilt channel lists the session had seen when its
    // sender asked it (PollSession::endAllAsked): a time-out begins a new generation but
    // not a new round, so only a late answer of this round may still be filed.
    int round = 0;
    // A later request asking the very same (the same bytes, or what the window declares
    // the same, to the same instrument) may take this one's answer for its own, because
    // that answer would be filed in the same row.
    bool adoptable = true;
    // It asks again, for the same row, what a request given up on asked, where a second
    // answer must not follow that one's: while an answer owed may still come it waits, and
    // once one has come it is not sent at all. Asked at once when nothing is owed.
    bool onlyIfUnanswered = false;
    // Whatever comes answers it (what a setpoint write or a command before a Start may
    // still bring back, in whatever form).
    bool answersAnything = false;
    // The instrument answers it in several lines: the first line answers it, and the lines
    // after it belong to the same answer, each handed where the first went (its handler, the
    // step's parse, or its late route). They are owed up to and with the line `lastLine`
    // knows for the answer's last, before anything said after them, whatever goes out
    // meanwhile; without one, until the window asks more or something more goes out.
    // A line nothing asked and nothing owes is dropped, so such an answer says so here.
    bool severalLines = false;
    std::function<bool(const QString& line)> lastLine;
    // When the first and the last copy of the question went out (program clock), and how
    // many answers the instrument owes for it: a question asked again before its answer came,
    // or sent twice at once to an instrument that answers both copies, is owed twice.
    qint64 firstSentMs = -1;
    qint64 sentMs = -1;
    int copies = 1;
    // How many copies the last send wrote at once (a paced copy ahead of the request): an
    // instrument may let all but the last go unanswered, so the others are owed only by
    // one that has answered each copy before.
    int sentTogether = 1;
    // Among the copies is one whose answer was owed its whole time and forgotten: it was
    // waited out, and tells nothing of how the copies after it are answered.
    bool waitedOut = false;
    // How many copies were waited out so: a question asked again each time its answer was
    // forgotten owes every one of them, all asked before the copy asked last.
    int waitedOutCopies = 0;
    // Asked again while its answer given up on was owed: until when that answer was owed.
    // Whichever copy an answer then answers, the other stays owed as long.
    qint64 givenUpUntilMs = -1;

    // Whether `next` asks this very question again, so that either answer answers both.
    bool askedAgainBy(const Exchange& next) const
    {
        return id == next.id || (adoptable && next.adoptable && address == next.address);
    }
};
