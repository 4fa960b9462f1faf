/*
 * Records a conversation as a list of steps and plays it against a poll session. The builder calls
 * only append and return the chain, so they can be strung together; nothing reaches the instrument
 * until run(), which leaves the list unchanged. Steps run in the order they were added, and a text
 * that cannot be sent ends the chain.
 */
#include "devices/common/command_chain.h"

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

CommandChain& CommandChain::write(const QByteArray& bytes)
{
    steps_.push_back({.kind = Step::Kind::Write, .bytes = bytes});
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

bool CommandChain::run(PollSession& session) const
{
    // Taken before the first step, so that a restart caused by any step, such as a pump or a call,
    // is noticed before the next one touches the session.
    const PollSession::Guard guard = session.guard();
    for (const Step& step : steps_) {
        if (!guard.valid())
            return false;
        switch (step.kind) {
        case Step::Kind::Send:
        case Step::Kind::Request: {
            if (!session.sendText(step.text, step.kind == Step::Kind::Request, step.route))
                return false;
            break;
        }
        case Step::Kind::Write:
            session.writeCommand(step.bytes);
            break;
        case Step::Kind::Wait:
            sleepMs(step.ms);
            break;
        case Step::Kind::Pump:
            pumpMessagesFor(step.ms);
            break;
        case Step::Kind::Purge:
            // A closed connection is passed over and the chain goes on.
            if (session.connection().isOpen())
                session.connection().purge(true, false);
            break;
        case Step::Kind::Call:
            step.handler();
            break;
        }
    }
    // The last step may itself have ended the session's generation, so it is asked once more.
    return guard.valid();
}
