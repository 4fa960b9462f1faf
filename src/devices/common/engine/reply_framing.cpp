/*
 * Cuts replies out of a byte stream: feed() hands each byte to the rule of the current completion
 * mode, and a finished reply is returned once and leaves the buffer. The modes other than Line
 * gather in held_, bounded by cap_. endOfTick() has to follow the last byte of a tick, as it
 * releases what WaitingAtTick holds and lets KnownLength take bytes again after a reply that ended
 * the tick's reading.
 */
#include "devices/common/engine/reply_framing.h"

#include <algorithm>

std::optional<QByteArray> ReplyFraming::feed(char byte)
{
    switch (completion_) {
    case ReplyCompletion::Line:
        return line_.feed(byte);
    case ReplyCompletion::WaitingAtTick:
    case ReplyCompletion::ReadEvent:
        if (held_.size() < cap_)
            held_.append(byte);
        return std::nullopt;
    case ReplyCompletion::StxEtxCheck:
        return feedFrame(byte);
    case ReplyCompletion::KnownLength:
        return feedKnownLength(byte);
    }
    return std::nullopt;
}

std::optional<QByteArray> ReplyFraming::feedFrame(char byte)
{
    if (held_.isEmpty()) {
        // Outside a frame only a frame start or a one-byte answer counts; line noise
        // between frames is dropped.
        if (loneAnswers_ && (byte == Ack || byte == Nak || byte == Eot))
            return QByteArray(1, byte);
        if (byte != Stx)
            return std::nullopt;
    }
    held_.append(byte);
    // The frame ran past the cap: what still comes of it is ignored until an STX or a lone answer
    // turns up.
    if (held_.size() > cap_) {
        held_.clear();
        return std::nullopt;
    }
    const qsizetype n = held_.size();
    // The check byte follows ETX; an ETX that is itself the check byte does not end it.
    if (n >= 3 && held_.at(n - 2) == Etx && held_.indexOf(Etx) == n - 2) {
        QByteArray frame = held_;
        held_.clear();
        return frame;
    }
    return std::nullopt;
}

std::optional<QByteArray> ReplyFraming::feedKnownLength(char byte)
{
    if (droppingRestOfTick_)
        return std::nullopt;
    if (replyStart_) {
        if (byte == *replyStart_)
            held_.clear();
        else if (held_.isEmpty())
            return std::nullopt;
    }
    held_.append(byte);
    int length = lengthRule_ ? lengthRule_(held_) : 0;
    // Bytes that begin no reply (noise, an echo) are dropped, and the rest judged anew.
    while (length < 0) {
        // A rule answering -2 with 5 bytes held leaves 3 to judge; the minimum keeps a larger
        // count within the buffer.
        held_.remove(0, std::min<qsizetype>(-length, held_.size()));
        length = held_.isEmpty() ? 0 : lengthRule_(held_);
    }
    if (length > 0 && held_.size() >= length) {
        QByteArray reply = held_.left(length);
        held_.clear();
        droppingRestOfTick_ = dropsRestOfTick_;
        return reply;
    }
    // Checked after completion, so a reply of exactly cap_ bytes still gets out.
    if (held_.size() >= cap_)
        held_.clear();
    return std::nullopt;
}

std::optional<QByteArray> ReplyFraming::endOfTick()
{
    // Lowered before the mode is checked, since KnownLength relies on it and leaves at the next
    // test.
    droppingRestOfTick_ = false;
    if (completion_ != ReplyCompletion::WaitingAtTick || held_.isEmpty())
        return std::nullopt;
    // A full buffer is not held over, since feed() would add nothing more to it.
    if (wholeAtTick_ && !heldOver_ && held_.size() < cap_ && !wholeAtTick_(held_)) {
        heldOver_ = true;
        return std::nullopt;
    }
    heldOver_ = false;
    QByteArray reply = held_;
    held_.clear();
    return reply;
}

QByteArray ReplyFraming::takeReadEvent(const QByteArray& bytes, int count) const
{
    return bytes.left(std::max(0, std::min(count, cap_)));
}

void ReplyFraming::clear()
{
    line_.clear();
    held_.clear();
    heldOver_ = false;
}

int ReplyFraming::count() const
{
    return completion_ == ReplyCompletion::Line ? line_.count() : int(held_.size());
}

QByteArray ReplyFraming::contents() const
{
    return completion_ == ReplyCompletion::Line ? line_.contents() : held_;
}
