#pragma once

#include "devices/common/engine/line_assembler.h"

#include <QByteArray>
#include <functional>
#include <optional>

// How a window knows that a reply is complete. Completion only cuts replies out
// of the byte stream; whether a frame is valid is the protocol's to judge.
enum class ReplyCompletion {
    Line,             // a terminator ends the reply (LineFraming)
    WaitingAtTick,    // everything waiting when the poll timer ticks, up to a cap
    StxEtxCheck,      // STX ... ETX followed by one check byte; a lone ACK, NAK or EOT (unless
                      // the window takes only frames)
    KnownLength,      // a length the window knows for the command it sent (binary replies)
    ReadEvent,        // the first bytes handed over by one read event of a TCP connection
};

// The receive buffer of an instrument window, for every kind of completion.
class ReplyFraming {
public:
    static constexpr char Stx = 0x02;
    static constexpr char Etx = 0x03;
    static constexpr char Eot = 0x04;
    static constexpr char Ack = 0x06;
    static constexpr char Nak = 0x15;
    // Largest reply kept by the modes other than Line; more is a runaway and dropped.
    static constexpr int defaultCap = 256;

    ReplyCompletion completion() const { return completion_; }
    void setCompletion(ReplyCompletion completion) { completion_ = completion; clear(); }
    void setLineFraming(const LineFraming& framing) { line_.setFraming(framing); }
    const LineFraming& lineFraming() const { return line_.framing(); }
    void setCap(int bytes) { cap_ = bytes < 1 ? 1 : bytes; }
    // StxEtxCheck: whether a lone ACK, NAK or EOT is a reply. A window that polls only
    // with frames drops them like any byte outside a frame, so a late answer to a write
    // can't stand in front of the next reply.
    void setLoneAnswers(bool complete) { loneAnswers_ = complete; }
    int cap() const { return cap_; }
    // KnownLength: the whole length of the reply judged from its first bytes, 0 while
    // that cannot be told yet; -n when the first n bytes held begin no reply (line noise,
    // the request's echo): they are dropped unread. Set per command by the window.
    void setLengthRule(std::function<int(const QByteArray& sofar)> rule) { lengthRule_ = std::move(rule); }
    // KnownLength: every reply begins with this byte. Bytes before it (the tail of an answer
    // cut by a purge, line noise) are dropped, and the byte met again begins the reply anew,
    // so only the bytes from a reply's start to its end make it. None: any byte begins one.
    void setReplyStart(std::optional<char> start) { replyStart_ = start; }
    // KnownLength, for a window read at the poll tick: the bytes read in the same tick
    // after a complete reply came before the next command went out, so they are dropped
    // rather than taken as the start of the next reply.
    void setDropsRestOfTick(bool drops) { dropsRestOfTick_ = drops; }
    // WaitingAtTick: whether what is held is a whole reply; one whose tail has not come yet
    // stays held until more has come at a later tick, then goes as it is (a reply cut short
    // is no longer held than that). None: whatever waits is whole.
    void setWholeAtTick(std::function<bool(const QByteArray& held)> rule) { wholeAtTick_ = std::move(rule); }

    // One byte as it is read; the reply when this byte finished one.
    std::optional<QByteArray> feed(char byte);
    // The poll tick has read every byte it will: WaitingAtTick hands over what it holds.
    std::optional<QByteArray> endOfTick();
    // ReadEvent: the bytes of one read event, of which the first `count` are the reply.
    QByteArray takeReadEvent(const QByteArray& bytes, int count) const;

    void clear();
    // A new request after the input was emptied: nothing held, and the rest of the tick
    // that ended with the last reply is gone already, so the new answer is not dropped.
    void startOver()
    {
        clear();
        droppingRestOfTick_ = false;
    }
    int count() const;
    QByteArray contents() const;
    LineAssembler& lineAssembler() { return line_; }

private:
    std::optional<QByteArray> feedFrame(char byte);
    std::optional<QByteArray> feedKnownLength(char byte);

    ReplyCompletion completion_ = ReplyCompletion::Line;
    LineAssembler line_;
    QByteArray held_;
    bool heldOver_ = false;
    int cap_ = defaultCap;
    bool loneAnswers_ = true;
    std::function<int(const QByteArray&)> lengthRule_;
    std::function<bool(const QByteArray&)> wholeAtTick_;
    std::optional<char> replyStart_;
    bool dropsRestOfTick_ = false;
    bool droppingRestOfTick_ = false;
};
