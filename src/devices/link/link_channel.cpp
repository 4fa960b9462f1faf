#include "devices/link/link_channel.h"

#include "services/frame_state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <sys/socket.h>
#include <unistd.h>

bool LinkServerFeeding = false;

namespace LinkChannel {

namespace {

QString& suffix()
{
    static QString s;
    return s;
}

// The endpoints of this program by socket name: a copy answers itself without a socket.
QHash<QString, Endpoint*>& localEndpoints()
{
    static QHash<QString, Endpoint*> endpoints;
    return endpoints;
}

// The process at the other end of a connection, when it belongs to this user; 0 otherwise.
qint64 peerOfSameUser(const QLocalSocket& socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return 0;
    return credentials.uid == getuid() ? qint64(credentials.pid) : 0;
}

// A connection to the named socket of another copy of this user, or null.
std::unique_ptr<QLocalSocket> connectTo(const QString& name, qint64* peer = nullptr)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(name);
    if (!socket->waitForConnected(AnswerTimeoutMs))
        return nullptr;
    const qint64 pid = peerOfSameUser(*socket);
    if (pid == 0)
        return nullptr;
    if (peer)
        *peer = pid;
    return socket;
}

// Reads what arrives until a whole line is there or the deadline passes; the line
// without its LF, or null.
QByteArray readLine(QLocalSocket& socket, QByteArray& buffer, const QDeadlineTimer& deadline)
{
    for (;;) {
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            return line.isNull() ? QByteArray("") : line;
        }
        if (buffer.size() > 4096 || socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return {};
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return {};
        buffer += socket.readAll();
    }
}

}

void setNameSuffix(const QString& s)
{
    suffix() = s;
}

QString nameSuffix()
{
    return suffix();
}

QString blockName()
{
    return BlockName + QStringLiteral("-") + QString::number(getuid()) + suffix();
}

QString socketName(const QString& caption)
{
    QString name = MainTitle + QStringLiteral(" ") + caption + QStringLiteral("-") + QString::number(getuid()) + suffix();
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

// ---------------------------------------------------------------- endpoint

Endpoint::Endpoint() = default;

Endpoint::~Endpoint()
{
    close();
}

bool Endpoint::listen(const QString& caption)
{
    const QString name = socketName(caption);
    if (isListening() && name_ == name)
        return true;
    close();
    if (localEndpoints().contains(name))
        return false;
    // Bound in place (no socket options): a name held by a live window of another copy
    // is refused, never taken over. Peers of other users are turned away when they connect.
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(name)) {
        // A socket left by a copy that ended without closing it blocks the name; a live one answers.
        QLocalSocket probe;
        probe.connectToServer(name);
        const bool live = probe.waitForConnected(AnswerTimeoutMs);
        probe.abort();
        if (live || !QLocalServer::removeServer(name) || !server->listen(name))
            return false;
    }
    server_ = std::move(server);
    name_ = name;
    localEndpoints().insert(name_, this);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
    return true;
}

void Endpoint::close()
{
    if (!server_)
        return;
    localEndpoints().remove(name_);
    // The connections accepted go with the server, so a peer sees this window gone.
    server_.reset();
    name_.clear();
}

bool Endpoint::isListening() const
{
    return server_ && server_->isListening();
}

void Endpoint::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (peerOfSameUser(*socket) == 0) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { serve(socket); });
        if (socket->bytesAvailable() > 0)
            serve(socket);
    }
}

void Endpoint::serve(QLocalSocket* socket)
{
    QPointer<QLocalSocket> alive(socket);
    // What has arrived of a line waits on the connection for the rest.
    QByteArray received = socket->property("pending").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype end = received.indexOf('\n');
        if (end < 0)
            break;
        const QByteArray line = received.left(end);
        received.remove(0, end + 1);
        if (line.startsWith('N')) {
            if (onNotice)
                onNotice();
            if (!alive)
                return;
            socket->write("A" + line.mid(1) + "\n");
            socket->flush();
            if (afterAcknowledged)
                afterAcknowledged();
            if (!alive)
                return;
        } else if (line == "T") {
            socket->write((title ? title() : QString()).toUtf8() + "\n");
            socket->flush();
        }
    }
    // A peer that sends no line end is not listened to further.
    if (received.size() > 4096) {
        socket->abort();
        return;
    }
    socket->setProperty("pending", received);
}

void Endpoint::takeNotice()
{
    if (onNotice)
        onNotice();
    if (afterAcknowledged)
        afterAcknowledged();
}

QString askTitle(const QString& caption)
{
    const QString name = socketName(caption);
    if (Endpoint* own = localEndpoints().value(name))
        return own->title ? own->title() : QString();
    const std::unique_ptr<QLocalSocket> socket = connectTo(name);
    if (!socket)
        return {};
    const QDeadlineTimer deadline(AnswerTimeoutMs);
    socket->write("T\n");
    if (!socket->waitForBytesWritten(AnswerTimeoutMs))
        return {};
    QByteArray buffer;
    const QByteArray line = readLine(*socket, buffer, deadline);
    return line.isNull() ? QString() : QString::fromUtf8(line);
}

}

namespace LinkChannel {

bool present(const QString& caption)
{
    const QString name = socketName(caption);
    return localEndpoints().contains(name) || connectTo(name) != nullptr;
}

// ---------------------------------------------------------------- client slots

struct ClientSlots::Slot {
    std::unique_ptr<QLocalSocket> socket;
    qint64 peer = 0;
    bool local = false;
    // The notice the client has not answered within the time-out; none when zero.
    quint32 unanswered = 0;
    QByteArray buffer;

    void clear()
    {
        socket.reset();
        peer = 0;
        local = false;
        unanswered = 0;
        buffer.clear();
    }
    // Takes the answers that arrived meanwhile without waiting; false when the client is gone.
    bool takeLateAnswers()
    {
        if (!socket)
            return false;
        socket->waitForReadyRead(0);
        buffer += socket->readAll();
        const QDeadlineTimer now(0);
        for (QByteArray line = readLine(*socket, buffer, now); !line.isNull(); line = readLine(*socket, buffer, now)) {
            if (unanswered != 0 && line == "A" + QByteArray::number(unanswered))
                unanswered = 0;
        }
        return socket->state() == QLocalSocket::ConnectedState;
    }
};

ClientSlots::ClientSlots()
{
    for (auto& slot : slots_)
        slot = std::make_unique<Slot>();
}

ClientSlots::~ClientSlots() = default;

void ClientSlots::discover()
{
    for (int n = 1; n <= MaxClients; ++n) {
        Slot& slot = *slots_[std::size_t(n - 1)];
        const QString name = socketName(ClientCaption + QString::number(n));
        if (localEndpoints().contains(name)) {
            slot.clear();
            slot.local = true;
            slot.peer = QCoreApplication::applicationPid();
            continue;
        }
        if (slot.local)
            slot.clear();
        if (slot.socket && slot.takeLateAnswers())
            continue;
        slot.clear();
        connect(slot, n);
    }
}

void ClientSlots::connect(Slot& slot, int n)
{
    qint64 peer = 0;
    slot.socket = connectTo(socketName(ClientCaption + QString::number(n)), &peer);
    slot.peer = slot.socket ? peer : 0;
}

void ClientSlots::notifyAll()
{
    for (int n = 1; n <= MaxClients; ++n) {
        Slot& slot = *slots_[std::size_t(n - 1)];
        if (slot.local) {
            // The client window may have gone since the discovery.
            if (Endpoint* endpoint = localEndpoints().value(socketName(ClientCaption + QString::number(n))))
                endpoint->takeNotice();
            continue;
        }
        if (slot.socket)
            notify(slot);
    }
}

void ClientSlots::notify(Slot& slot)
{
    if (!slot.takeLateAnswers()) {
        slot.clear();
        return;
    }
    // It has not taken the block before: it reads the newest when it answers.
    if (slot.unanswered != 0)
        return;
    const QDeadlineTimer deadline(AnswerTimeoutMs);
    const quint32 sequence = ++sequence_ == 0 ? ++sequence_ : sequence_;
    const QByteArray answer = "A" + QByteArray::number(sequence);
    slot.socket->write("N" + QByteArray::number(sequence) + "\n");
    slot.socket->waitForBytesWritten(int(deadline.remainingTime()));
    slot.unanswered = sequence;
    for (QByteArray line = readLine(*slot.socket, slot.buffer, deadline); !line.isNull();
         line = readLine(*slot.socket, slot.buffer, deadline)) {
        if (line == answer) {
            slot.unanswered = 0;
            return;
        }
    }
    if (slot.socket->state() != QLocalSocket::ConnectedState)
        slot.clear();
}

qint64 ClientSlots::handle(int n) const
{
    if (n < 1 || n > MaxClients)
        return 0;
    return slots_[std::size_t(n - 1)]->peer;
}

}
