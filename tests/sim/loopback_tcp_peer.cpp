#include "sim/loopback_tcp_peer.h"

#include <QTimer>
#include <utility>

LoopbackTcpPeer::LoopbackTcpPeer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* peer = server_.nextPendingConnection()) {
            ++connections;
            peer_ = peer;
            pending_.clear();
            held_.clear();
            repliesSent_ = 0;
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] {
                const QByteArray bytes = peer->readAll();
                heard += bytes;
                pending_ += bytes;
                for (const QByteArray& answerBytes : answer(pending_))
                    if (!answerBytes.isEmpty() && !silent)
                        reply(peer, answerBytes);
            });
        }
    });
}

void LoopbackTcpPeer::releaseHeldReplies(int count)
{
    const bool holding = std::exchange(holdReplies, false);
    for (int i = 0; !late_.isEmpty() && (count < 0 || i < count); ++i) {
        const auto [peer, bytes] = late_.takeFirst();
        if (peer && peer->state() == QAbstractSocket::ConnectedState)
            reply(peer, bytes);
    }
    holdReplies = holding;
}

void LoopbackTcpPeer::reply(QTcpSocket* peer, const QByteArray& bytes)
{
    if (holdReplies) {
        late_.append({peer, bytes});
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
            peer->write(QByteArray(1, byte));
            peer->flush();
        }
        sent(peer, count);
        return;
    }
    if (splitAt <= 0 || splitAt >= out.size()) {
        peer->write(out);
        sent(peer, count);
        return;
    }
    peer->write(out.left(splitAt));
    peer->flush();
    const QPointer<QTcpSocket> guarded(peer);
    QTimer::singleShot(splitPauseMs, peer, [this, guarded, count, rest = out.mid(splitAt)] {
        if (!guarded)
            return;
        guarded->write(rest);
        sent(guarded, count);
    });
}

void LoopbackTcpPeer::sent(QTcpSocket* peer, int count)
{
    repliesSent_ += count;
    if (closeAfterReplies > 0 && repliesSent_ >= closeAfterReplies)
        peer->disconnectFromHost();
}

void LoopbackTcpPeer::send(const QByteArray& bytes)
{
    if (peer_)
        peer_->write(bytes);
}

void LoopbackTcpPeer::dropConnection()
{
    if (peer_)
        peer_->disconnectFromHost();
}
