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

    // Everything heard since the start or the last clear(), the requests the instrument
    // cut from it, replies made (sent or still held back), connections accepted.
    QByteArray heard;
    QList<QByteArray> requests;
    int replies = 0;
    int connections = 0;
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
    void reply(QTcpSocket* peer, const QByteArray& bytes);
    void sent(QTcpSocket* peer, int count);

    QTcpServer server_;
    QPointer<QTcpSocket> peer_;
    QByteArray pending_;
    QByteArray held_;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> late_;
    int repliesSent_ = 0;
};
