/*
 * Runs a ClientSocket against a QTcpServer in the same process, so both ends share one event loop
 * and a test has to pump events before either can make progress. The fixture's handlers log the
 * name of each callback in order and collect the bytes and errors that come with it. A test acts
 * on the socket, pumps until a condition holds, then compares the log with the exact sequence
 * expected. Where silence matters, it pumps a little longer and checks that the log has not grown.
 */
#include "platform/client_socket.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Loopback events are quick; the bound only stops a broken build from hanging.
constexpr int eventBoundMs = 2000;
// How long "nothing more happens" is watched for.
constexpr int quietMs = 50;

// Tests assert on the result when the predicate has to come true in time. With a predicate that
// stays false it serves as a plain timed pump, and the result is ignored.
bool processUntil(const std::function<bool()>& predicate, int timeoutMs = eventBoundMs)
{
    return processEventsUntil(predicate, timeoutMs);
}

// The server's end of the client's connection once both ends are up; null when
// they never are.
QTcpSocket* acceptedWhenUp(QTcpServer& server, const ClientSocket& client)
{
    // Kept outside the predicate because nextPendingConnection hands out a connection once. The
    // two ends may come up in either order, so a peer accepted early has to survive until the
    // client reports its own side.
    QTcpSocket* peer = nullptr;
    processUntil([&] {
        if (!peer)
            peer = server.nextPendingConnection();
        return peer && client.isConnected();
    });
    // A peer without a connected client counts as failure too. The returned socket is a child of
    // the server, so callers do not delete it.
    return client.isConnected() ? peer : nullptr;
}

// The instrument's end is a server on an ephemeral loopback port in this process.
class ClientSocketTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Has to come before setPort: port 0 lets the system choose, and serverPort() knows the
        // number only after listening has begun.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        socket.setAddress(QStringLiteral("127.0.0.1"));
        socket.setPort(server.serverPort());
        socket.onConnecting = [this] { events << "connecting"; };
        socket.onConnect = [this] { events << "connect"; };
        // One read call per event, of at most readSize bytes. A test sets readSize to decide how
        // much is left waiting when the handler returns.
        socket.onRead = [this] {
            events << "read";
            received += socket.read(readSize);
        };
        socket.onDisconnect = [this] { events << "disconnect"; };
        socket.onError = [this](ClientSocket::Error error, const QString& text) {
            events << "error";
            errors.push_back(error);
            errorText = text;
        };
    }

    // Opens the socket and returns the server's end once both ends are up.
    QTcpSocket* connectToServer()
    {
        // An EXPECT rather than an ASSERT, since a fatal assertion cannot be used in a function
        // that returns a value. Callers check the returned pointer instead.
        EXPECT_TRUE(socket.open());
        return acceptedWhenUp(server, socket);
    }

    // Pumps for the whole quiet period, then compares the complete log since it was last cleared,
    // so a missing, extra or reordered event gives false.
    bool quietFor(const QStringList& expected)
    {
        processUntil([] { return false; }, quietMs);
        return events == expected;
    }

    // Members are destroyed in reverse order, so the client goes before the server that owns the
    // accepted ends.
    QTcpServer server;
    ClientSocket socket;
    qint64 readSize = 1000;
    QStringList events;
    QByteArray received;
    std::vector<ClientSocket::Error> errors;
    QString errorText;
};

TEST_F(ClientSocketTest, ConnectsInTheBackgroundAndCarriesBytesBothWays)
{
    EXPECT_TRUE(socket.open());
    // No events have been pumped yet, so "connecting" must be raised from inside open(), while the
    // connection itself completes later.
    EXPECT_EQ(events, QStringList{"connecting"});
    EXPECT_FALSE(socket.isConnected());

    QTcpSocket* peer = acceptedWhenUp(server, socket);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(events, (QStringList{"connecting", "connect"}));
    EXPECT_EQ(socket.state(), ClientSocket::State::Connected);

    // The length is given because the text holds a zero byte: without it QByteArray would stop
    // after the five bytes of "PING\r" and the last two would go untested.
    ASSERT_TRUE(socket.write(QByteArray("PING\r\0\xff", 7)));
    ASSERT_TRUE(processUntil([&] { return peer->bytesAvailable() >= 7; }));
    EXPECT_EQ(peer->readAll(), QByteArray("PING\r\0\xff", 7));

    peer->write("PONG\r\n");
    // TCP may deliver the reply in pieces, so the test waits for the collected bytes and checks
    // just the last event, not how many reads there were.
    ASSERT_TRUE(processUntil([&] { return received == "PONG\r\n"; }));
    EXPECT_EQ(events.last(), "read");
    EXPECT_EQ(socket.bytesAvailable(), 0);
    EXPECT_TRUE(socket.isConnected());
}

TEST_F(ClientSocketTest, TheReadEventComesAgainWhileTheHandlerTakesBytesAndSomeRemain)
{
    // A handler that takes one byte per event gets every byte, one event each.
    readSize = 1;
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    peer->write("21.5\r");
    ASSERT_TRUE(processUntil([&] { return received == "21.5\r"; }));
    // "21.5\r" is five bytes and readSize is 1, so five events are due although the peer wrote
    // once.
    EXPECT_EQ(events.count("read"), 5);

    // A handler that takes nothing is not called over and over; the bytes wait.
    readSize = 0;
    events.clear();
    peer->write("AB");
    ASSERT_TRUE(processUntil([&] { return !events.isEmpty(); }));
    // Both bytes are still unread during this wait. A socket that repeated the event merely
    // because data remained would log more than one "read".
    EXPECT_TRUE(quietFor({"read"}));
    EXPECT_EQ(socket.bytesAvailable(), 2);
    EXPECT_EQ(socket.read(1), "A");
    EXPECT_EQ(socket.readAll(), "B");
    // Reading an empty buffer gives an empty array, not a wait for more data.
    EXPECT_EQ(socket.read(10), QByteArray());
}

TEST_F(ClientSocketTest, APeerThatNeverAnswersLeavesTheSocketConnectedUntilTheCallerCloses)
{
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(socket.write("*IDN?\r"));
    ASSERT_TRUE(processUntil([&] { return peer->bytesAvailable() == 6; }));
    // Silence from the peer is no error at this level: the unanswered request brings no event and
    // does not end the connection.
    EXPECT_TRUE(quietFor({"connecting", "connect"}));
    EXPECT_TRUE(socket.isConnected());

    socket.close();
    EXPECT_EQ(socket.state(), ClientSocket::State::Closed);
    EXPECT_FALSE(socket.write("*IDN?\r"));
    EXPECT_TRUE(processUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    // The caller's own close() is not reported back through onDisconnect, even after the peer has
    // seen the connection end.
    EXPECT_TRUE(quietFor({"connecting", "connect"}));
}

TEST_F(ClientSocketTest, AnAttemptClosedBeforeItCompletesRaisesNothingMore)
{
    EXPECT_TRUE(socket.open());
    socket.close();
    EXPECT_EQ(socket.state(), ClientSocket::State::Closed);
    // Pumping gives an attempt that had survived close() the chance to complete and log "connect".
    EXPECT_TRUE(quietFor({"connecting"}));
}

TEST_F(ClientSocketTest, APeerThatClosesHasEveryByteOfferedBeforeTheDisconnect)
{
    // One byte per event keeps data waiting in the socket when the peer's close arrives, which is
    // the case where bytes could be lost.
    readSize = 1;
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    peer->write("BYE\r");
    // disconnectFromHost sends what is still queued before it closes, so the four bytes go out
    // ahead of the end of the connection.
    peer->disconnectFromHost();
    ASSERT_TRUE(processUntil([&] { return events.contains("disconnect"); }));
    EXPECT_EQ(received, "BYE\r");
    EXPECT_EQ(events, (QStringList{"connecting", "connect", "read", "read", "read", "read", "disconnect"}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(socket.state(), ClientSocket::State::Closed);
    EXPECT_FALSE(socket.write("PING\r"));
    EXPECT_TRUE(quietFor(events));
}

TEST_F(ClientSocketTest, ARefusedConnectionIsOneErrorAndTheSocketCanOpenAgain)
{
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    socket.setPort(gone.serverPort());
    // Listening and then closing yields a port number that the system had just found free and
    // where nobody listens now, so the attempt is refused.
    gone.close();

    EXPECT_TRUE(socket.open());
    ASSERT_TRUE(processUntil([&] { return !errors.empty(); }));
    // A failed attempt ends in "error" alone, without a "disconnect", because there was no
    // connection to lose.
    EXPECT_TRUE(quietFor({"connecting", "error"}));
    EXPECT_EQ(errors, std::vector{ClientSocket::Error::ConnectionRefused});
    EXPECT_FALSE(errorText.isEmpty());
    EXPECT_EQ(socket.state(), ClientSocket::State::Closed);
    EXPECT_FALSE(socket.write("PING\r"));

    events.clear();
    socket.setPort(server.serverPort());
    EXPECT_NE(connectToServer(), nullptr);
    EXPECT_EQ(events, (QStringList{"connecting", "connect"}));
}

TEST_F(ClientSocketTest, OnlyAnIpv4AddressOrAHostNameAndAPortAreConnectedTo)
{
    // Each would reach the listening server if a loose number form were parsed or the
    // text handed to the resolver as it stands; none may, and none is looked up.
    const struct {
        QString address;
        // The value 1 stands for the listening server's port, which is known only at run time. The
        // others are passed on as they are and lie outside 1 to 65535.
        int port;
    } refused[] = {
        {"", 1},
        {"127.1", 1},
        {"127.0.1", 1},
        {"127.000.000.001", 1},
        {"0x7f.0.0.1", 1},
        {"0x7f000001", 1},
        {"0x7f.0x1", 1},
        {"2130706433", 1},
        {"127.0.0.256", 1},
        {"127.0.0.1.1", 1},
        {"10.0.0.300", 1},
        {"bath.7", 1},
        {"127.0.0.1:80", 1},
        {"127.0.0.1 80", 1},
        {"::1", 1},
        {"::ffff:127.0.0.1", 1},
        {"localhost:80", 1},
        {"local host", 1},
        {"localhost\n127.0.0.1", 1},
        {QStringLiteral("localhost") + QChar(0) + QStringLiteral("x"), 1},
        {"bath_1.lab", 1},
        {"-bath.lab", 1},
        {"bath-.lab", 1},
        {"bath..lab", 1},
        {".lab", 1},
        {"..", 1},
        {QStringLiteral("b\u00e4th.lab"), 1},
        {QString(64, QLatin1Char('a')) + QStringLiteral(".lab"), 1},
        {(QString(63, QLatin1Char('a')) + QLatin1Char('.')).repeated(4), 1},
        {"127.0.0.1", 0},
        {"127.0.0.1", -1},
        {"127.0.0.1", 65536},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.address.toStdString() + " port " + std::to_string(c.port));
        events.clear();
        errors.clear();
        socket.setAddress(c.address);
        socket.setPort(c.port == 1 ? server.serverPort() : c.port);
        // A malformed address or port fails inside open(): it returns false and the log holds
        // "error" with no "connecting" before it. A well-formed address that cannot be reached
        // makes open() return true and fails later.
        EXPECT_FALSE(socket.open());
        EXPECT_EQ(events, QStringList{"error"});
        EXPECT_EQ(errors, std::vector{ClientSocket::Error::InvalidAddress});
        EXPECT_EQ(socket.state(), ClientSocket::State::Closed);
    }
    // A connection begun in spite of the error would need the event loop to reach the server's
    // queue, so the loop runs before the queue is checked.
    processUntil([] { return false; }, quietMs);
    EXPECT_FALSE(server.hasPendingConnections());

    // Blanks around the address, as a hand-edited file may have, are no other address;
    // a dotted address has no name to show.
    events.clear();
    socket.setAddress(QStringLiteral(" 127.0.0.1\t"));
    socket.setPort(server.serverPort());
    EXPECT_NE(connectToServer(), nullptr);
    EXPECT_EQ(events, (QStringList{"connecting", "connect"}));
    EXPECT_EQ(socket.peerName(), QString());
}

TEST_F(ClientSocketTest, AHostNameIsLookedUpAndConnectedToUnderTheNameGiven)
{
    socket.setAddress(QStringLiteral("localhost "));
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(events, (QStringList{"connecting", "connect"}));
    // The trailing blank in the address is not part of the name reported.
    EXPECT_EQ(socket.peerName(), QStringLiteral("localhost"));
    EXPECT_EQ(peer->peerAddress(), QHostAddress(QHostAddress::LocalHost));
    ASSERT_TRUE(socket.write("*IDN?\r"));
    ASSERT_TRUE(processUntil([&] { return peer->bytesAvailable() == 6; }));
}

TEST_F(ClientSocketTest, ANameThatDoesNotResolveIsAFailedAttemptWithItsMessage)
{
    // The top-level name "invalid" is reserved and never resolves, so the lookup fails whatever
    // network the test runs on.
    socket.setAddress(QStringLiteral("bath-7.lab.invalid"));
    EXPECT_TRUE(socket.open());
    EXPECT_EQ(events, QStringList{"connecting"});
    ASSERT_TRUE(processUntil([&] { return !errors.empty(); }));
    EXPECT_TRUE(quietFor({"connecting", "error"}));
    EXPECT_EQ(errors, std::vector{ClientSocket::Error::HostNotFound});
    EXPECT_EQ(errorText, QStringLiteral("Host not found: bath-7.lab.invalid"));
    EXPECT_EQ(socket.state(), ClientSocket::State::Closed);
    EXPECT_FALSE(socket.write("PING\r"));

    // An attempt closed or replaced before its lookup ends reports nothing.
    events.clear();
    errors.clear();
    EXPECT_TRUE(socket.open());
    socket.close();
    // Three attempts follow one another: the first is closed, the second is replaced by the open()
    // in connectToServer, and the third completes. That gives three "connecting", one "connect"
    // and no error from the abandoned lookups.
    EXPECT_TRUE(socket.open());
    socket.setAddress(QStringLiteral("127.0.0.1"));
    EXPECT_NE(connectToServer(), nullptr);
    EXPECT_TRUE(quietFor({"connecting", "connecting", "connecting", "connect"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientSocketTest, NothingIsSentUnlessConnected)
{
    EXPECT_FALSE(socket.write("early\r"));
    EXPECT_TRUE(socket.open());
    EXPECT_FALSE(socket.write("connecting\r"));
    QTcpSocket* peer = acceptedWhenUp(server, socket);
    ASSERT_NE(peer, nullptr);
    // Text held back during the attempt would be sent once connected and arrive during this wait.
    // A refused write must be dropped, not queued.
    processUntil([] { return false; }, quietMs);
    EXPECT_EQ(peer->bytesAvailable(), 0);
}

TEST_F(ClientSocketTest, OpeningAgainOrDestroyingEndsTheEarlierConnectionQuietly)
{
    QTcpSocket* first = connectToServer();
    ASSERT_NE(first, nullptr);
    // Clears the first connection's events, so that a "disconnect" caused by replacing it would
    // stand out in the log.
    events.clear();
    QTcpSocket* second = connectToServer();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(processUntil([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(quietFor({"connecting", "connect"}));
    EXPECT_EQ(second->state(), QAbstractSocket::ConnectedState);

    // Held by pointer so the test can destroy it while connected and go on pumping afterwards.
    auto other = std::make_unique<ClientSocket>();
    other->setAddress(QStringLiteral("127.0.0.1"));
    other->setPort(server.serverPort());
    bool disconnected = false;
    other->onDisconnect = [&] { disconnected = true; };
    ASSERT_TRUE(other->open());
    QTcpSocket* third = acceptedWhenUp(server, *other);
    ASSERT_NE(third, nullptr);
    other.reset();
    EXPECT_TRUE(processUntil([&] { return third->state() == QAbstractSocket::UnconnectedState; }));
    // Checked after the peer has seen the connection end, so the events of the teardown have
    // already been pumped.
    EXPECT_FALSE(disconnected);
}

} // namespace
