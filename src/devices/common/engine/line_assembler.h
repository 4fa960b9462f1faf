#pragma once

#include <QByteArray>
#include <array>
#include <optional>

// How an instrument's replies are cut out of the byte stream.
struct LineFraming {
    char terminator = '\n';
    // Further bytes that end a reply as the terminator does ("CR or LF").
    QByteArray alsoEnds;
    // The second byte of a CR LF (or LF CR) pair whose first byte just ended a reply is
    // dropped, so the pair ends one reply, not two.
    bool pairCountedOnce = false;
    // A reply ends only with this whole sequence ("LF CR"); the terminator is its last byte.
    QByteArray endSequence;
    // Bytes dropped as they arrive (NUL, CR, space in some instruments).
    QByteArray notStored;
    // Normally the terminator completes a reply only when it is stored; some
    // instruments drop it and still end the reply with it.
    bool completeOnDroppedTerminator = false;
    // A buffer holding more than this many bytes is emptied: a runaway reply is
    // dropped and the rest collected as a new one.
    int clearAbove = 190;
    // Test the limit before a byte is stored instead of after.
    bool clearBeforeStoring = false;
    // A line over the limit is dropped up to and with its terminator, so no tail of
    // it is ever taken for a reply.
    bool dropsWholeLongLine = false;
    // Stored bytes cut from the end of a finished reply: 2 drops the terminator
    // and the byte before it (the CR of CR LF); 0 keeps the terminator.
    int trimmedAtEnd = 2;
};

// The receive buffer of an instrument window. Bytes are fed one at a time;
// a finished reply is handed back at once, so bytes that follow it in the
// same read begin the next reply.
class LineAssembler {
public:
    static constexpr int bufferSize = 201;

    explicit LineAssembler(const LineFraming& framing = {});

    void setFraming(const LineFraming& framing);
    const LineFraming& framing() const { return framing_; }

    // The reply text when this byte finished one (cut at its first NUL byte).
    std::optional<QByteArray> feed(char byte);

    void clear();
    // Drops what is held and the rest of its line, up to and with its terminator: a reply
    // that grew too long before it was complete.
    void dropLine()
    {
        clear();
        skippingLongLine_ = true;
    }
    int count() const { return count_; }
    // The bytes held so far.
    QByteArray contents() const;

private:
    std::optional<QByteArray> store(char byte, bool isTerminator);
    QByteArray finish(int kept);

    LineFraming framing_;
    // Every byte passes through here: what ends or is not stored is looked up, not searched.
    std::array<bool, 256> notStored_{};
    std::array<bool, 256> alsoEnds_{};
    std::array<char, bufferSize> buffer_{};
    int count_ = 0;
    bool skippingLongLine_ = false;
    char lastEnd_ = 0;   // the byte that ended the last reply, while nothing followed it
};
