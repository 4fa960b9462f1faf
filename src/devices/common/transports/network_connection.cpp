/*
 * Adapts an event-driven client socket to the connection interface by passing its events on to the
 * connection's callbacks.
 */
#include "devices/common/transports/network_connection.h"

NetworkConnection::NetworkConnection(int port)
{
    socket_.setPort(port);
    // The callback is looked up when the event fires, so one set, wrapped or cleared later takes
    // effect without touching the socket.
    socket_.onConnect = [this] {
        if (onConnected)
            onConnected();
    };
    socket_.onRead = [this] {
        if (onBytesArrived)
            onBytesArrived();
    };
    socket_.onDisconnect = [this] {
        if (onClosedByPeer)
            onClosedByPeer();
    };
    socket_.onError = [this](ClientSocket::Error, const QString& text) {
        if (onFailed)
            onFailed(text);
    };
}

bool NetworkConnection::open(const QString& address)
{
    socket_.setAddress(address);
    return socket_.open();
}

bool NetworkConnection::writeEachByte(const QByteArray& bytes)
{
    // Stops at the first byte refused; those before it have already been handed over.
    for (char byte : bytes)
        if (!socket_.write(QByteArray(1, byte)))
            return false;
    return true;
}

void NetworkConnection::purge(bool input, bool output)
{
    Q_UNUSED(output);
    if (input)
        socket_.readAll();
}
