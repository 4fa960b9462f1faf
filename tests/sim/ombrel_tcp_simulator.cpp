#include "sim/ombrel_tcp_simulator.h"

OmbrelTcpSimulator::OmbrelTcpSimulator()
{
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* peer = server_.nextPendingConnection()) {
            ++connections;
            peer_ = peer;
            pending_.clear();
            QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] {
                const QByteArray bytes = peer->readAll();
                heard += bytes;
                pending_ += bytes;
                for (qsizetype end = pending_.indexOf('\r'); end >= 0; end = pending_.indexOf('\r')) {
                    const QByteArray request = pending_.left(end);
                    pending_.remove(0, end + 1);
                    requests << request;
                    reply(peer, instrument.answer(request));
                }
            });
        }
    });
}

void OmbrelTcpSimulator::reply(QTcpSocket* peer, const QByteArray& bytes)
{
    if (!oneByteAtATime) {
        peer->write(bytes);
        return;
    }
    for (char byte : bytes) {
        peer->write(QByteArray(1, byte));
        peer->flush();
    }
}

void OmbrelTcpSimulator::send(const QByteArray& bytes)
{
    if (peer_)
        peer_->write(bytes);
}

void OmbrelTcpSimulator::dropConnection()
{
    if (peer_)
        peer_->disconnectFromHost();
}
