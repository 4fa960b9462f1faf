#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpSocket;

// A non-blocking TCP client for network instruments. No call waits for the
// network: outcomes arrive as events from this thread's event loop. The host is an
// IPv4 address in its canonical dotted form or a host name, which is looked up in
// the background; any other text (blanks, control characters, short or octal
// number forms that would reach an address nobody wrote) is refused, so the text of
// an address file cannot send the program anywhere its user did not name.
//
// Events are raised only by what happens on the network, never by close() or the
// destructor. A handler may call open() or close(); it must not destroy the socket.
class ClientSocket {
public:
    enum class State { Closed, Connecting, Connected };
    enum class Error { InvalidAddress, HostNotFound, ConnectionRefused, Network, Other };

    ClientSocket();
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // Taken as they are; checked by open().
    void setAddress(const QString& address) { address_ = address; }
    QString address() const { return address_; }
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }

    // Closes any earlier connection, raises onConnecting and starts connecting;
    // returns at once. The attempt ends in onConnect or onError; a name that does
    // not resolve is an attempt that fails with HostNotFound. An address that is
    // neither IPv4 nor a host name (surrounding blanks aside) or a port outside 1
    // to 65535 is refused at once: onError, false, and the socket stays closed.
    bool open();
    // Ends the connection or the attempt and drops unread bytes.
    void close();

    // The peer's name as the address gave it; empty for a dotted address, whose
    // name is never looked up.
    QString peerName() const;

    State state() const { return state_; }
    bool isConnected() const { return state_ == State::Connected; }

    // Queues the whole buffer for sending; false, sending nothing, unless connected.
    bool write(const QByteArray& bytes);

    // Received bytes not read yet. After the peer has closed they stay readable
    // until the next open() or close().
    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxBytes);
    QByteArray readAll();

    std::function<void()> onConnecting;
    std::function<void()> onConnect;
    // Bytes are waiting. While some remain after a handler that read any, onRead
    // comes again from the event loop, so a handler may take as few as it likes.
    std::function<void()> onRead;
    // The connection was up and has ended: the peer closed it (every byte it sent
    // has been offered to onRead first), or it failed after onError.
    std::function<void()> onDisconnect;
    // A failed attempt or a failed connection; the socket is closed by then. What
    // the user sees of it is the caller's choice.
    std::function<void(Error error, const QString& text)> onError;

private:
    void connected();
    void deliverRead();
    bool offerRead();
    void peerClosed();
    void failed(int socketError);
    void lookUpAndConnect(const QString& name);
    void reportError(Error error, const QString& text);
    void dropSocket();

    QString address_;
    int port_ = 0;
    State state_ = State::Closed;
    QTcpSocket* socket_ = nullptr;
    qint64 bytesTaken_ = 0;
    QTimer readAgain_;
};
