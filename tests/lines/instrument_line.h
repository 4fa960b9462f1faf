#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class LoopbackTcpPeer;
class PtySimulator;

// The instrument's end of the line a window talks on, as the line check drives it: its
// replies held back and let go by the request they answer, whatever carries them (a
// pseudo-terminal's harness thread, or a TCP peer on the test's own event loop).
class InstrumentLine {
public:
    virtual ~InstrumentLine() = default;

    virtual bool isOpen() const = 0;
    virtual void holdReplies(bool hold) = 0;
    // Every request heard and every byte sent since the start.
    virtual int requestsInAll() const = 0;
    virtual qint64 bytesSentInAll() const = 0;
    // A request's text without its end, by its index as requestsInAll counts; none when the
    // instrument has not heard it (or its records were cleared).
    virtual std::optional<QByteArray> request(int index) const = 0;
    // Waits until the instrument has heard everything the window wrote to it.
    virtual void waitUntilLineHeard() = 0;
    // Held replies, oldest first, by the request each answers (see PtySimulator).
    virtual int oldestHeldReply() const = 0;
    virtual QByteArray heldReplyText(int request) const = 0;
    virtual qint64 releaseHeldBytes(qsizetype bytes) = 0;
    virtual bool dropOldestHeldReply() = 0;
    // Bytes sent now, unasked.
    virtual void send(const QByteArray& bytes) = 0;
    // Replies made meanwhile are never sent.
    virtual void setSilent(bool silent) = 0;
    // What a request given no reply is answered with (empty: nothing).
    virtual void setAcknowledgement(const QByteArray& bytes) = 0;
    // Waits until `bytes` (as bytesSentInAll counts) have gone out, and over TCP until the
    // window's end has taken them (a pseudo-terminal's port is the test's to wait for);
    // false when they never do.
    virtual bool sentOut(qint64 bytes) = 0;
    // Whether the instrument can end the connection, as a TCP peer can; and ending it.
    virtual bool closesConnections() const { return false; }
    virtual void closeConnection() {}
    // A pseudo-terminal's harness, for the bench that maps serial ports; null for another line.
    virtual PtySimulator* pty() { return nullptr; }
};

std::unique_ptr<InstrumentLine> ptyLine(std::unique_ptr<PtySimulator> sim);
std::unique_ptr<InstrumentLine> tcpLine(std::unique_ptr<LoopbackTcpPeer> peer);
