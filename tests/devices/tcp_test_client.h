#pragma once

#include "support/wait_until.h"

#include <QTcpSocket>

// A client on the test's own thread for the loopback instrument peers: it keeps what
// each read event brought, so a test sees how the bytes were split.
class TcpTestClient {
public:
    explicit TcpTestClient(quint16 port)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket_.readAll();
            reads << bytes;
            received += bytes;
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closedByPeer = true; });
        socket_.connectToHost(QHostAddress::LocalHost, port);
        processEventsUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }

    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes)
    {
        socket_.write(bytes);
        socket_.flush();
    }
    // Real-time waits while this thread's events run.
    bool waitForBytes(qsizetype count, int timeoutMs = 5000)
    {
        return processEventsUntil([&] { return received.size() >= count; }, timeoutMs);
    }
    // Lets a short while pass, for what must not come.
    void settle(int ms = 200)
    {
        processEventsUntil([] { return false; }, ms);
    }
    void clear()
    {
        reads.clear();
        received.clear();
    }

    QList<QByteArray> reads;
    QByteArray received;
    bool closedByPeer = false;

private:
    QTcpSocket socket_;
};
