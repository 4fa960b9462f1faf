#include "platform/client_socket.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace {

// Only the canonical dotted form: short forms ("10.1") and leading zeros (read as
// octal by some parsers) would connect somewhere the user did not write.
bool isIpv4Address(const QString& text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol
        && address.toString() == text;
}

ClientSocket::Error errorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ClientSocket::Error::ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        return ClientSocket::Error::Network;
    default:
        return ClientSocket::Error::Other;
    }
}

} // namespace

ClientSocket::ClientSocket()
{
    // A zero-time timer stands for the repeated read notice: it comes back through
    // the event loop, after the timers and windows that are due.
    readAgain_.setSingleShot(true);
    readAgain_.setInterval(0);
    QObject::connect(&readAgain_, &QTimer::timeout, [this] { deliverRead(); });
}

ClientSocket::~ClientSocket()
{
    dropSocket();
}

bool ClientSocket::open()
{
    close();
    const QString address = address_.trimmed();
    if (!isIpv4Address(address)) {
        reportError(Error::InvalidAddress, QStringLiteral("Not an IPv4 address: \"%1\"").arg(address_));
        return false;
    }
    if (port_ < 1 || port_ > 65535) {
        reportError(Error::InvalidAddress, QStringLiteral("Not a TCP port: %1").arg(port_));
        return false;
    }
    state_ = State::Connecting;
    if (onConnecting)
        onConnecting();
    if (state_ != State::Connecting || socket_)
        return true; // the handler closed or opened anew

    auto* socket = new QTcpSocket;
    socket->setProxy(QNetworkProxy::NoProxy);
    socket_ = socket;
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] { connected(); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { deliverRead(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { peerClosed(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError error) { failed(error); });
    socket->connectToHost(QHostAddress(address), quint16(port_));
    return true;
}

void ClientSocket::close()
{
    dropSocket();
    state_ = State::Closed;
}

bool ClientSocket::write(const QByteArray& bytes)
{
    if (!isConnected())
        return false;
    return socket_->write(bytes) == bytes.size();
}

qint64 ClientSocket::bytesAvailable() const
{
    return socket_ ? socket_->bytesAvailable() : 0;
}

QByteArray ClientSocket::read(qint64 maxBytes)
{
    if (!socket_ || maxBytes <= 0)
        return {};
    const QByteArray bytes = socket_->read(maxBytes);
    bytesTaken_ += bytes.size();
    return bytes;
}

QByteArray ClientSocket::readAll()
{
    return read(bytesAvailable());
}

void ClientSocket::connected()
{
    state_ = State::Connected;
    if (onConnect)
        onConnect();
}

void ClientSocket::deliverRead()
{
    if (offerRead())
        readAgain_.start();
}

// Raises onRead when bytes wait; true when the handler took some, more wait, and
// the handler left this connection in place.
bool ClientSocket::offerRead()
{
    QTcpSocket* const socket = socket_;
    if (!socket || socket->bytesAvailable() == 0 || !onRead)
        return false;
    const qint64 takenBefore = bytesTaken_;
    onRead();
    return socket_ == socket && bytesTaken_ != takenBefore && socket->bytesAvailable() > 0;
}

void ClientSocket::peerClosed()
{
    if (state_ != State::Connected)
        return;
    QTcpSocket* const closing = socket_;
    closing->disconnect(closing);
    state_ = State::Closed;
    readAgain_.stop();
    while (offerRead()) {
    }
    if (socket_ == closing && onDisconnect)
        onDisconnect();
}

void ClientSocket::failed(int socketError)
{
    const auto error = QAbstractSocket::SocketError(socketError);
    if (error == QAbstractSocket::RemoteHostClosedError && state_ == State::Connected) {
        peerClosed();
        return;
    }
    const bool wasConnected = state_ == State::Connected;
    const QString text = socket_->errorString();
    close();
    reportError(errorOf(error), text);
    if (wasConnected && !socket_ && onDisconnect)
        onDisconnect();
}

void ClientSocket::reportError(Error error, const QString& text)
{
    if (onError)
        onError(error, text);
}

void ClientSocket::dropSocket()
{
    readAgain_.stop();
    if (!socket_)
        return;
    // Possibly inside one of its own signals: silence it and let the loop delete it.
    socket_->disconnect(socket_);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}
