/*
 * Records a conversation as a list of steps and plays it against a poll session, which does the
 * sending and reading. Builder calls append steps and nothing happens until run(). There a guard
 * is asked before each step, and a text due while an old answer is still owed moves itself and all
 * later steps into the session's queue. The caller learns from the result whether the chain ran
 * through, was put off or ended.
 */
#include "devices/common/engine/command_chain.h"

#include "platform/records.h"
#include "platform/waits.h"

CommandChain& CommandChain::send(const QString& text)
{
    steps_.push_back({.kind = Step::Kind::Send, .text = text});
    return *this;
}

CommandChain& CommandChain::request(const QString& text, PollSession::Route route)
{
    steps_.push_back({.kind = Step::Kind::Request, .text = text, .route = std::move(route)});
    return *this;
}

CommandChain& CommandChain::requestAt(int address, const QString& text, PollSession::Route route)
{
    // The address is set only here; steps without one go out through the session's plain send.
    steps_.push_back({.kind = Step::Kind::Request, .text = text, .route = std::move(route), .address = address});
    return *this;
}

CommandChain& CommandChain::write(const QByteArray& bytes)
{
    steps_.push_back({.kind = Step::Kind::Write, .bytes = bytes});
    return *this;
}

CommandChain& CommandChain::writeText(const QString& text)
{
    steps_.push_back({.kind = Step::Kind::WriteText, .text = text});
    return *this;
}

CommandChain& CommandChain::readLine(int graceMs, std::function<void(const QString& line)> handler)
{
    steps_.push_back({.kind = Step::Kind::ReadLine, .ms = graceMs, .lineHandler = std::move(handler)});
    return *this;
}

CommandChain& CommandChain::wait(int ms)
{
    steps_.push_back({.kind = Step::Kind::Wait, .ms = ms});
    return *this;
}

CommandChain& CommandChain::pump(int ms)
{
    steps_.push_back({.kind = Step::Kind::Pump, .ms = ms});
    return *this;
}

CommandChain& CommandChain::purgeInput()
{
    steps_.push_back({.kind = Step::Kind::Purge});
    return *this;
}

CommandChain& CommandChain::call(std::function<void()> handler)
{
    steps_.push_back({.kind = Step::Kind::Call, .handler = std::move(handler)});
    return *this;
}

CommandChain::Ran CommandChain::run(PollSession& session) const
{
    // Pumps and calls can restart or close the session, so the guard must exist before the first
    // step and be asked before the session is used again.
    const PollSession::Guard guard = session.guard();
    for (auto it = steps_.begin(); it != steps_.end(); ++it) {
        const Step& step = *it;
        if (!guard.valid())
            return Ran::Ended;
        switch (step.kind) {
        case Step::Kind::Send:
        case Step::Kind::Request: {
            // Only Send and Request are held back here. A Write or WriteText ahead of them is
            // carried out at once, even with an answer owed.
            if (session.holdingForLateAnswer()) {
                // The answer to a request given up on may still come: the rest of the chain
                // goes on once it has come or can no longer come. The session would hold this
                // text back by itself, but not the waits, purges and calls after it, which
                // belong after the texts before them.
                CommandChain rest;
                // Copied from the current step on: the text not yet sent is included, and the
                // steps already run are not repeated. A copy is needed because this chain may be
                // gone by the time the queue runs.
                rest.steps_.assign(it, steps_.end());
                // The second run takes a guard of its own and can be put off again. Its result
                // reaches no one, as the caller has already been told Deferred.
                session.afterLateAnswer([rest = std::move(rest), &session] { rest.run(session); });
                return Ran::Deferred;
            }
            // Text leaves as Windows-1252 with the session's terminator at the time of sending,
            // not at the time the chain was built.
            const QByteArray bytes = toWindows1252(step.text) + session.settings().terminator;
            const bool replyExpected = step.kind == Step::Kind::Request;
            const bool sent = step.address ? session.sendTo(*step.address, bytes, replyExpected, step.route)
                                           : session.send(bytes, replyExpected, step.route);
            if (!sent)
                return Ran::Ended;
            break;
        }
        case Step::Kind::Write:
            session.writeCommand(step.bytes);
            break;
        case Step::Kind::WriteText:
            session.writeCommand(toWindows1252(step.text) + session.settings().terminator);
            break;
        case Step::Kind::ReadLine: {
            // The line is read even when no handler is named, which is how a chain drops it. The
            // test below is needed because calling an empty std::function throws.
            const QString line = fromWindows1252(session.readLine(step.ms));
            if (step.lineHandler)
                step.lineHandler(line);
            break;
        }
        case Step::Kind::Wait:
            sleepMs(step.ms);
            break;
        case Step::Kind::Pump:
            pumpMessagesFor(step.ms);
            break;
        case Step::Kind::Purge:
            session.dropUnasked();
            break;
        case Step::Kind::Call:
            // Must not be empty, and must not add steps to this chain or destroy it: the loop
            // still holds an iterator into steps_.
            step.handler();
            break;
        }
    }
    // Asked again because the last step can end the generation too; the caller then gets Ended
    // although every step ran.
    return guard.valid() ? Ran::Whole : Ran::Ended;
}
