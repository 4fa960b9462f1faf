#pragma once

#include "devices/common/engine/poll_session.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A conversation step by step, declared once: texts sent with the window's command
// terminator (awaiting a reply or not), waits that block or keep other windows going,
// input purges and calls back into the window. A chain runs on the program's clock and
// ends as soon as its session begins a new generation (a Start, a restart, a close, a
// channel-list rebuild) or goes away, so nothing it began is sent into a cycle that
// no longer exists.
class CommandChain {
public:
    // A text the instrument does not answer.
    CommandChain& send(const QString& text);
    // A text whose reply goes to route (or, without one, to the window's reply handler).
    CommandChain& request(const QString& text, PollSession::Route route = {});
    // As request, to the instrument at `address` on a line that several share.
    CommandChain& requestAt(int address, const QString& text, PollSession::Route route = {});
    // Bytes written as the window's send style says, not logged and not answered (the
    // commands that put an instrument in its state before the polls).
    CommandChain& write(const QByteArray& bytes);
    // A text with the window's terminator, written as write does: not logged, not answered
    // through the poll (what it asks is read by a readLine after it).
    CommandChain& writeText(const QString& text);
    // The line waiting at the port, read there and then (PollSession::readLine) and handed
    // to handler; a chain that only drops it names no handler.
    CommandChain& readLine(int graceMs, std::function<void(const QString& line)> handler = {});
    // A wait in which nothing else runs.
    CommandChain& wait(int ms);
    // A wait in which other windows, and this one's timers, go on.
    CommandChain& pump(int ms);
    // What came unasked is dropped, so the next reply read is the next one asked for; what
    // answers something owed is taken as that answer (PollSession::dropUnasked).
    CommandChain& purgeInput();
    CommandChain& call(std::function<void()> handler);

    bool empty() const { return steps_.empty(); }
    enum class Ran {
        Whole,      // every step ran
        Deferred,   // the steps from a text on wait for an answer owed; they run once it came
        Ended,      // the session began a new generation, or a text could not be sent
    };
    // Runs every step in order. While an answer to a request given up on may still come,
    // the steps from the next text on are queued in the session and run once it has come or
    // can no longer come: what a caller does after the chain belongs in a call step.
    Ran run(PollSession& session) const;

private:
    struct Step {
        enum class Kind { Send, Request, Write, Wait, Pump, Purge, Call, WriteText, ReadLine };
        Kind kind;
        QString text;
        QByteArray bytes;
        int ms = 0;
        PollSession::Route route;
        std::function<void()> handler;
        std::optional<int> address;
        std::function<void(const QString&)> lineHandler;
    };
    std::vector<Step> steps_;
};
