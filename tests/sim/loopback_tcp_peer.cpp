/*
 * Plays an instrument on a loopback TCP port: bytes heard collect in pending_, answer() cuts
 * requests from them, and reply() holds, merges, splits or sends each answer. write() counts the
 * bytes going out, and sent() counts finished replies and closes the connection at its limit.
 * late_ keeps replies until a test releases them, while held_ keeps one reply waiting for its
 * partner. Hearing and delayed writes need a running event loop.
 */
#include "sim/loopback_tcp_peer.h"

#include <QTimer>
#include <utility>

LoopbackTcpPeer::LoopbackTcpPeer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* peer = server_.nextPendingConnection()) {
            ++connections;
            // The newest connection becomes the current one; an unfinished request or waiting
            // reply of the one before is forgotten.
            peer_ = peer;
            pending_.clear();
            held_.clear();
            repliesSent_ = 0;
            // Deleting the socket clears the QPointers to it and cancels the timer of a split
            // reply.
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            const auto hear = [this, peer] {
                const QByteArray bytes = peer->readAll();
                heard += bytes;
                pending_ += bytes;
                // One answer for each request cut, in order.
                for (const QByteArray& answerBytes : answer(pending_)) {
                    // Counted even when no reply follows, so the numbers in late_ match the order
                    // of requests.
                    const int request = requestsInAll_++;
                    const QByteArray out = answerBytes.isEmpty() ? acknowledgement : answerBytes;
                    if (!out.isEmpty() && !silent)
                        reply(peer, out, request);
                }
            };
            QObject::connect(peer, &QTcpSocket::readyRead, hear);
            // What came before the connection was taken gives no readyRead of its own.
            if (peer->bytesAvailable() > 0)
                hear();
        }
    });
}

void LoopbackTcpPeer::releaseHeldReplies(int count)
{
    // Switched off for the loop, or reply() would put each reply straight back into late_.
    const bool holding = std::exchange(holdReplies, false);
    for (int i = 0; !late_.isEmpty() && (count < 0 || i < count); ++i) {
        const Held held = late_.takeFirst();
        // A reply whose connection has closed is dropped, yet still uses up one of count.
        if (held.peer && held.peer->state() == QAbstractSocket::ConnectedState)
            reply(held.peer, held.bytes, held.request);
    }
    holdReplies = holding;
}

int LoopbackTcpPeer::oldestHeldReply() const
{
    return late_.isEmpty() ? -1 : late_.first().request;
}

QByteArray LoopbackTcpPeer::heldReplyText(int request) const
{
    for (const Held& held : late_)
        if (held.request == request)
            return held.bytes;
    return {};
}

qint64 LoopbackTcpPeer::releaseHeldBytes(qsizetype bytes)
{
    if (late_.isEmpty())
        return 0;
    Held& held = late_.first();
    const QByteArray part = bytes < 0 ? held.bytes : held.bytes.left(bytes);
    held.bytes.remove(0, part.size());
    // Copied out first, because held dangles after removeFirst().
    const QPointer<QTcpSocket> peer = held.peer;
    if (held.bytes.isEmpty()) {
        late_.removeFirst();
        // Counted with the last byte: taking 3 bytes of a 10-byte reply leaves 7 and counts
        // nothing.
        ++replies;
    }
    // A reply to a connection that has closed went nowhere.
    if (!peer || peer->state() != QAbstractSocket::ConnectedState)
        return 0;
    // Bypasses reply() and sent(), so merging, splitting and closeAfterReplies do not apply.
    write(peer, part);
    return part.size();
}

bool LoopbackTcpPeer::dropOldestHeldReply()
{
    if (late_.isEmpty())
        return false;
    late_.removeFirst();
    return true;
}

void LoopbackTcpPeer::write(QTcpSocket* peer, const QByteArray& bytes)
{
    bytesSentInAll_ += bytes.size();
    peer->write(bytes);
}

void LoopbackTcpPeer::reply(QTcpSocket* peer, const QByteArray& bytes, int request)
{
    if (holdReplies) {
        late_.append({peer, bytes, request});
        return;
    }
    ++replies;
    if (mergeReplies && held_.isEmpty()) {
        held_ = bytes;
        return;
    }
    const int count = held_.isEmpty() ? 1 : 2;
    const QByteArray out = std::exchange(held_, QByteArray()) + bytes;
    if (oneByteAtATime) {
        for (char byte : out) {
            write(peer, QByteArray(1, byte));
            peer->flush();
        }
        sent(peer, count);
        return;
    }
    // With splitAt 3, a 3-byte reply goes out whole and an 8-byte one as 3 and 5.
    if (splitAt <= 0 || splitAt >= out.size()) {
        write(peer, out);
        sent(peer, count);
        return;
    }
    write(peer, out.left(splitAt));
    peer->flush();
    const QPointer<QTcpSocket> guarded(peer);
    QTimer::singleShot(splitPauseMs, peer, [this, guarded, count, rest = out.mid(splitAt)] {
        if (!guarded)
            return;
        write(guarded, rest);
        sent(guarded, count);
    });
}

void LoopbackTcpPeer::sent(QTcpSocket* peer, int count)
{
    repliesSent_ += count;
    // A merged pair adds 2 and can step over the limit, from 2 to 4 when it is 3, hence >=.
    if (closeAfterReplies > 0 && repliesSent_ >= closeAfterReplies)
        peer->disconnectFromHost();
}

void LoopbackTcpPeer::send(const QByteArray& bytes)
{
    if (peer_)
        write(peer_, bytes);
}

void LoopbackTcpPeer::dropConnection()
{
    if (peer_)
        peer_->disconnectFromHost();
}
