#include "platform/client_socket.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpSocket>

#include <arpa/inet.h>

namespace {

// Only the canonical dotted form: short forms ("10.1") and leading zeros (read as
// octal by some parsers) would connect somewhere the user did not write.
bool isIpv4Address(const QString& text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol
        && address.toString() == text;
}

// A host name as the name service takes it: dot-separated labels of ASCII letters,
// digits and inner hyphens, at most 63 characters each and 253 in all, one closing
// dot allowed. A top-level label of digits only ("127.0.0.256") or a text the
// resolver would read as a number in one of its loose forms ("0x7f000001") is no
// name: it is an address, written wrongly or otherwise.
bool isHostName(const QString& text)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString name = text.endsWith(QLatin1Char('.')) ? text.chopped(1) : text;
    if (name.isEmpty() || name.size() > 253)
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& part : labels)
        if (!label.match(part).hasMatch())
            return false;
    if (digits.match(labels.last()).hasMatch())
        return false;
    in_addr numeric{};
    return inet_aton(name.toLatin1().constData(), &numeric) == 0;
}

// Names under "invalid" never exist (the reserved top-level domain): they fail as
// unknown hosts at once, without asking any name server.
bool isReservedInvalidName(const QString& name)
{
    const QString lower = (name.endsWith(QLatin1Char('.')) ? name.chopped(1) : name).toLower();
    return lower == QLatin1String("invalid") || lower.endsWith(QLatin1String(".invalid"));
}

ClientSocket::Error errorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ClientSocket::Error::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return ClientSocket::Error::HostNotFound;
    case QAbstractSocket::RemoteHostClosedError:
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
    const bool dotted = isIpv4Address(address);
    if (!dotted && !isHostName(address)) {
        reportError(Error::InvalidAddress, QStringLiteral("Not an IPv4 address or host name: \"%1\"").arg(address_));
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
    if (dotted)
        socket->connectToHost(QHostAddress(address), quint16(port_));
    else
        lookUpAndConnect(address);
    return true;
}

void ClientSocket::lookUpAndConnect(const QString& name)
{
    QTcpSocket* const socket = socket_;
    if (isReservedInvalidName(name)) {
        // Reported from the event loop, as a lookup that failed would be.
        QMetaObject::invokeMethod(
            socket,
            [this, socket] {
                if (socket_ == socket)
                    failed(QAbstractSocket::HostNotFoundError);
            },
            Qt::QueuedConnection);
        return;
    }
    // The instruments' addresses are IPv4, so are the names' looked-up addresses.
    socket->connectToHost(name, quint16(port_), QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

QString ClientSocket::peerName() const
{
    const QString address = address_.trimmed();
    return isIpv4Address(address) ? QString() : address;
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
    const QString text = error == QAbstractSocket::HostNotFoundError
        ? QStringLiteral("Host not found: %1").arg(address_.trimmed())
        : socket_->errorString();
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
