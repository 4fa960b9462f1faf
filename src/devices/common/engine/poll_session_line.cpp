// What a window asks of the line beside the exchanges: how much waits, a part of a reply
// too long to keep, copies written ahead of a request, the end of everything asked. Each
// goes through the session, which alone knows what could still answer something owed.

#include "devices/common/engine/poll_session.h"

#include "platform/waits.h"

#include <algorithm>

void PollSession::endAllAsked()
{
    ++round_;
    endInFlight();
}

int PollSession::bytesToRead()
{
    InstrumentConnection& link = connection();
    const int waiting = link.isOpen() && !link.eventDriven() ? std::max(link.bytesWaiting(), 0) : 0;
    return waiting + int(unread_.size());
}

void PollSession::dropLongPart(int longest)
{
    if (framing_.count() <= longest || framing_.completion() != ReplyCompletion::Line)
        return;
    // An answer given up on may be this long: its tail is still to come.
    if (answersOwed())
        return;
    framing_.lineAssembler().dropLine();
}

int PollSession::writeWithCopiesAhead(const QByteArray& bytes, int copies, int pauseAfterByteMs)
{
    if (copies <= 0) {
        writeCommand(bytes);
        return 1;
    }
    InstrumentConnection& link = connection();
    const SendStyle& style = settings_.exchange.send;
    // Purged as the send style says, once, before the first copy: after it, what comes may
    // be that copy's answer, and what goes out may still be that copy.
    const bool keepInput = keepInput_ || answersOwed();
    if (style.purgeBefore || (style.purgeInputBefore && !keepInput))
        link.purge(!keepInput, style.purgeBefore);
    for (int copy = 0; copy < copies; ++copy)
        for (char byte : bytes) {
            link.write(QByteArray(1, byte));
            if (pauseAfterByteMs > 0)
                sleepMs(pauseAfterByteMs);
        }
    if (!style.eachByte) {
        link.write(bytes);
        return copies + 1;
    }
    for (char byte : bytes) {
        link.write(QByteArray(1, byte));
        if (style.pauseAfterByteMs > 0)
            sleepMs(style.pauseAfterByteMs);
    }
    return copies + 1;
}
