#include "lines/instrument_line.h"

#include "sim/loopback_tcp_peer.h"
#include "sim/pty_simulator.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <tuple>

namespace {

std::optional<QByteArray> heard(const QList<QByteArray>& requests, int index)
{
    if (index < 0 || index >= requests.size())
        return std::nullopt;
    return requests[index];
}

class PtyLine : public InstrumentLine {
public:
    explicit PtyLine(std::unique_ptr<PtySimulator> sim) : sim_(std::move(sim)) {}

    bool isOpen() const override { return sim_->isOpen(); }
    void holdReplies(bool hold) override
    {
        sim_->holdReplies(hold);
        waitUntil([&] { return !sim_->repliesPending(); });
    }
    int requestsInAll() const override { return sim_->requestsInAll(); }
    qint64 bytesSentInAll() const override { return sim_->bytesSentInAll(); }
    std::optional<QByteArray> request(int index) const override { return heard(sim_->requests(), index); }
    void waitUntilLineHeard() override { sim_->waitUntilLineHeard(); }
    int oldestHeldReply() const override { return sim_->oldestHeldReply(); }
    QByteArray heldReplyText(int request) const override { return sim_->heldReplyText(request); }
    qint64 releaseHeldBytes(qsizetype bytes) override { return sim_->releaseHeldBytes(bytes); }
    bool dropOldestHeldReply() override { return sim_->dropOldestHeldReply(); }
    void send(const QByteArray& bytes) override { sim_->send(bytes); }
    void setSilent(bool silent) override { sim_->setSilent(silent); }
    void setAcknowledgement(const QByteArray& bytes) override { sim_->setAcknowledgement(bytes); }
    bool sentOut(qint64 bytes) override
    {
        return waitUntil([&] { return sim_->bytesSentInAll() >= bytes || !sim_->isOpen(); });
    }
    PtySimulator* pty() override { return sim_.get(); }

private:
    std::unique_ptr<PtySimulator> sim_;
};

// The peer runs on the test's thread: what either end writes moves only as this thread's
// events are processed, so every wait here processes them until nothing is in flight.
class TcpLine : public InstrumentLine {
public:
    explicit TcpLine(std::unique_ptr<LoopbackTcpPeer> peer) : peer_(std::move(peer)) {}

    bool isOpen() const override { return true; }
    void holdReplies(bool hold) override { peer_->holdReplies = hold; }
    int requestsInAll() const override { return peer_->requestsInAll(); }
    qint64 bytesSentInAll() const override { return peer_->bytesSentInAll(); }
    std::optional<QByteArray> request(int index) const override { return heard(peer_->requests, index); }
    void waitUntilLineHeard() override { settle(); }
    int oldestHeldReply() const override { return peer_->oldestHeldReply(); }
    QByteArray heldReplyText(int request) const override { return peer_->heldReplyText(request); }
    qint64 releaseHeldBytes(qsizetype bytes) override { return peer_->releaseHeldBytes(bytes); }
    bool dropOldestHeldReply() override { return peer_->dropOldestHeldReply(); }
    void send(const QByteArray& bytes) override
    {
        if (!peer_->silent)
            peer_->send(bytes);
    }
    void setSilent(bool silent) override { peer_->silent = silent; }
    void setAcknowledgement(const QByteArray& bytes) override { peer_->acknowledgement = bytes; }
    bool sentOut(qint64) override { return settle(); }
    bool closesConnections() const override { return true; }
    void closeConnection() override { peer_->dropConnection(); }

private:
    // Bytes either end has written that the other has not taken yet, as far as the peer's
    // side shows them: queued in its socket, unacknowledged by the window's end, or come in
    // and not read.
    qint64 inFlight() const
    {
        QTcpSocket* socket = peer_->connection();
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return 0;
        int unacknowledged = 0;
        int unread = 0;
        const int fd = int(socket->socketDescriptor());
        if (fd >= 0) {
            ioctl(fd, SIOCOUTQ, &unacknowledged);
            ioctl(fd, FIONREAD, &unread);
        }
        return socket->bytesToWrite() + socket->bytesAvailable() + unacknowledged + unread;
    }
    // The window's writes are queued in its socket until its event loop runs, where the peer
    // cannot see them: a few rounds in which nothing moves stand for "nothing more is coming".
    bool settle()
    {
        if (settling_)
            return true;
        settling_ = true;
        auto state = std::make_tuple(peer_->heard.size(), peer_->bytesSentInAll(), peer_->connections);
        int quiet = 0;
        const bool settled = processEventsUntil([&] {
            QCoreApplication::processEvents();
            const auto now = std::make_tuple(peer_->heard.size(), peer_->bytesSentInAll(), peer_->connections);
            quiet = now == state && inFlight() == 0 ? quiet + 1 : 0;
            state = now;
            return quiet >= 4;
        });
        settling_ = false;
        return settled;
    }

    std::unique_ptr<LoopbackTcpPeer> peer_;
    bool settling_ = false;
};

} // namespace

std::unique_ptr<InstrumentLine> ptyLine(std::unique_ptr<PtySimulator> sim)
{
    return std::make_unique<PtyLine>(std::move(sim));
}

std::unique_ptr<InstrumentLine> tcpLine(std::unique_ptr<LoopbackTcpPeer> peer)
{
    return std::make_unique<TcpLine>(std::move(peer));
}
