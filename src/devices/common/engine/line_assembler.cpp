#include "devices/common/engine/line_assembler.h"

#include <algorithm>
#include <utility>

LineAssembler::LineAssembler(const LineFraming& framing)
{
    setFraming(framing);
}

void LineAssembler::setFraming(const LineFraming& framing)
{
    framing_ = framing;
    // A limit at or beyond the buffer would let a long reply run past its end.
    framing_.clearAbove = std::clamp(framing_.clearAbove, 0, bufferSize - 1);
    framing_.trimmedAtEnd = std::max(framing_.trimmedAtEnd, 0);
    notStored_.fill(false);
    for (const char byte : framing_.notStored)
        notStored_[static_cast<unsigned char>(byte)] = true;
    alsoEnds_.fill(false);
    for (const char byte : framing_.alsoEnds)
        alsoEnds_[static_cast<unsigned char>(byte)] = true;
    skippingLongLine_ = false;
    clear();
}

std::optional<QByteArray> LineAssembler::feed(char byte)
{
    const bool endsLine = byte == framing_.terminator || alsoEnds_[static_cast<unsigned char>(byte)];
    const char lastEnd = std::exchange(lastEnd_, char(0));
    if (framing_.pairCountedOnce && endsLine && lastEnd != 0 && byte != lastEnd && count_ == 0 && !skippingLongLine_)
        return std::nullopt;
    const std::optional<QByteArray> reply = store(byte, endsLine);
    if (reply)
        lastEnd_ = byte;
    return reply;
}

std::optional<QByteArray> LineAssembler::store(char byte, bool isTerminator)
{
    if (skippingLongLine_) {
        // Emptying the buffer does not end the line: only its terminator does.
        skippingLongLine_ = !isTerminator;
        return std::nullopt;
    }
    if (notStored_[static_cast<unsigned char>(byte)]) {
        // A dropped terminator is not in the buffer, so nothing is trimmed.
        if (isTerminator && framing_.completeOnDroppedTerminator)
            return finish(count_);
        return std::nullopt;
    }
    if (framing_.clearBeforeStoring && count_ > framing_.clearAbove) {
        clear();
        if (framing_.dropsWholeLongLine) {
            skippingLongLine_ = !isTerminator;
            return std::nullopt;
        }
    }
    if (count_ >= bufferSize)
        clear();
    buffer_[count_++] = byte;
    if (!framing_.clearBeforeStoring && count_ > framing_.clearAbove) {
        // The byte just stored went with the rest, so it can't end a reply.
        clear();
        skippingLongLine_ = framing_.dropsWholeLongLine && !isTerminator;
        return std::nullopt;
    }
    if (!isTerminator)
        return std::nullopt;
    const QByteArray& sequence = framing_.endSequence;
    if (!sequence.isEmpty() && !contents().endsWith(sequence))
        return std::nullopt;
    return finish(std::max(count_ - framing_.trimmedAtEnd, 0));
}

QByteArray LineAssembler::finish(int kept)
{
    QByteArray text(buffer_.data(), kept);
    const int firstZero = text.indexOf('\0');
    if (firstZero >= 0)
        text.truncate(firstZero);
    clear();
    return text;
}

void LineAssembler::clear()
{
    // Only what was stored is zeroed: past count_ the buffer is zero already, and a reply
    // ends in a clear, so the whole buffer at every reply would be most of the cost.
    std::fill_n(buffer_.begin(), count_, char(0));
    count_ = 0;
}

QByteArray LineAssembler::contents() const
{
    return QByteArray(buffer_.data(), count_);
}
