#pragma once

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>

// An instrument reached over TCP, served on the loopback address by the test's own
// thread: it records what it hears, lets the instrument cut requests from it and
// sends the replies, misbehaving on demand. An instrument derives from it and
// overrides answer().
class LoopbackTcpPeer {
public:
    LoopbackTcpPeer();
    virtual ~LoopbackTcpPeer() = default;
    LoopbackTcpPeer(const LoopbackTcpPeer&) = delete;
    LoopbackTcpPeer& operator=(const LoopbackTcpPeer&) = delete;

    quint16 port() const { return server_.serverPort(); }

    // Hears every request and answers none.
    bool silent = false;
    // Each reply goes out in two writes: its first splitAt bytes, the rest splitPauseMs later.
    int splitAt = 0;
    int splitPauseMs = 50;
    // Each reply goes out one byte per write.
    bool oneByteAtATime = false;
    // Each reply waits for the next one and both go out in one write.
    bool mergeReplies = false;
    // The instrument closes each connection once it has sent this many replies on it (0: never).
    int closeAfterReplies = 0;
    // Replies are kept back, each for the connection it answers, until released: an
    // instrument answering later than the program waits.
    bool holdReplies = false;
    // Sends the first `count` replies kept back (all when negative), on connections still open.
    void releaseHeldReplies(int count = -1);
    // The request the oldest reply kept back answers (counted as requestsInAll counts, from
    // 0); -1 when none is kept.
    int oldestHeldReply() const;
    // The whole reply kept back for a request; empty when none is.
    QByteArray heldReplyText(int request) const;
    // Sends the next `bytes` bytes of the oldest reply kept back (the rest of it when
    // negative) as they are, on its connection if still open: an instrument pausing inside a
    // reply. Gives back the bytes written.
    qint64 releaseHeldBytes(qsizetype bytes = -1);
    // The oldest reply kept back is never sent; false when none is kept.
    bool dropOldestHeldReply();
    // Non-empty: what a request the instrument gives no reply to is answered with, as
    // instruments acknowledge commands.
    QByteArray acknowledgement;

    // Everything heard since the start or the last clear(), the requests the instrument
    // cut from it, replies made (sent or still held back), connections accepted.
    QByteArray heard;
    QList<QByteArray> requests;
    int replies = 0;
    int connections = 0;
    // Every request cut and every byte written to a connection since the start, kept
    // through clear().
    int requestsInAll() const { return requestsInAll_; }
    qint64 bytesSentInAll() const { return bytesSentInAll_; }
    // The connection the instrument talks on now, if any.
    QTcpSocket* connection() const { return peer_; }
    void clear()
    {
        heard.clear();
        requests.clear();
    }
    // Bytes sent now, unasked.
    void send(const QByteArray& bytes);
    // Closes the connection from the instrument's side.
    void dropConnection();

protected:
    // Cuts the complete requests off the front of pending, adds them to requests and
    // gives the reply to each, in order; an empty reply: the instrument says nothing.
    virtual QList<QByteArray> answer(QByteArray& pending) = 0;

private:
    struct Held {
        QPointer<QTcpSocket> peer;
        QByteArray bytes;
        int request;
    };
    void reply(QTcpSocket* peer, const QByteArray& bytes, int request);
    void write(QTcpSocket* peer, const QByteArray& bytes);
    void sent(QTcpSocket* peer, int count);

    QTcpServer server_;
    QPointer<QTcpSocket> peer_;
    QByteArray pending_;
    QByteArray held_;
    QList<Held> late_;
    int repliesSent_ = 0;
    int requestsInAll_ = 0;
    qint64 bytesSentInAll_ = 0;
};
