#include "devices/link/link_channel.h"

#include "services/frame_state.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>

using namespace LinkChannel;

namespace {

class LinkChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTitle_ = MainTitle;
        MainTitle = QStringLiteral("Link Channel Test");
        setNameSuffix(QStringLiteral("-%1").arg(QCoreApplication::applicationPid()));
    }
    void TearDown() override
    {
        setNameSuffix({});
        MainTitle = savedTitle_;
    }
    static QString client(int n) { return ClientCaption + QString::number(n); }

private:
    QString savedTitle_;
};

}

TEST_F(LinkChannelTest, ClientsAreFoundByTheirExactNames)
{
    Endpoint ten;
    ASSERT_TRUE(ten.listen(client(10)));
    ClientSlots clients;
    clients.discover();
    // Client 10's name contains client 1's: only 10 is there.
    EXPECT_FALSE(clients.found(1));
    EXPECT_TRUE(clients.found(10));
    EXPECT_EQ(clients.handle(10), QCoreApplication::applicationPid());

    Endpoint one;
    ASSERT_TRUE(one.listen(client(1)));
    // A name held in this program is not given twice.
    Endpoint again;
    EXPECT_FALSE(again.listen(client(1)));
    clients.discover();
    EXPECT_TRUE(clients.found(1));
    EXPECT_TRUE(clients.found(10));

    // A window that takes another number leaves its old name.
    ASSERT_TRUE(ten.listen(client(4)));
    clients.discover();
    EXPECT_FALSE(clients.found(10));
    EXPECT_TRUE(clients.found(4));
    EXPECT_TRUE(present(client(4)));
    EXPECT_FALSE(present(client(10)));
}

TEST_F(LinkChannelTest, ANoticeIsReadThenAcknowledgedThenHandedOn)
{
    Endpoint endpoint;
    ASSERT_TRUE(endpoint.listen(client(3)));
    QStringList calls;
    endpoint.onNotice = [&] { calls << "read"; };
    endpoint.afterAcknowledged = [&] { calls << "after"; };
    endpoint.title = [] { return QStringLiteral("Frame 3"); };
    ClientSlots clients;
    clients.discover();
    clients.notifyAll();
    EXPECT_EQ(calls, (QStringList{"read", "after"}));
    EXPECT_EQ(askTitle(client(3)), QStringLiteral("Frame 3"));
    EXPECT_TRUE(askTitle(client(5)).isNull());
}

// A client of another copy that takes no notice: its socket is there but nothing answers,
// as with a program that is stopped or hangs.
TEST_F(LinkChannelTest, AHungClientDelaysTheServerOnceByNoMoreThanTheTimeOut)
{
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(socketName(client(2))));
    ClientSlots clients;
    clients.discover();
    ASSERT_TRUE(clients.found(2));

    QElapsedTimer clock;
    clock.start();
    clients.notifyAll();
    const qint64 first = clock.restart();
    EXPECT_GE(first, AnswerTimeoutMs - 10);
    EXPECT_LT(first, AnswerTimeoutMs + 200);
    // It has not taken the last block: no new notice, no wait.
    clients.notifyAll();
    EXPECT_LT(clock.elapsed(), 150);

    // When it answers at last, it gets the next notice (which this thread cannot answer).
    ASSERT_TRUE(processEventsUntil([&] { return hung.hasPendingConnections(); }));
    QLocalSocket* peer = hung.nextPendingConnection();
    ASSERT_TRUE(processEventsUntil([&] { return peer->canReadLine(); }));
    const QByteArray notice = peer->readLine().trimmed();
    ASSERT_TRUE(notice.startsWith('N'));
    EXPECT_FALSE(peer->canReadLine());
    peer->write("A" + notice.mid(1) + "\n");
    peer->flush();
    clients.discover();
    EXPECT_TRUE(clients.found(2));
    clock.restart();
    clients.notifyAll();
    EXPECT_GE(clock.elapsed(), AnswerTimeoutMs - 10);
    ASSERT_TRUE(processEventsUntil([&] { return peer->canReadLine(); }));
    const QByteArray next = peer->readLine().trimmed();
    EXPECT_TRUE(next.startsWith('N'));
    EXPECT_NE(next, notice);
}

TEST_F(LinkChannelTest, AClientThatClosesIsNotFoundAgain)
{
    auto endpoint = std::make_unique<Endpoint>();
    ASSERT_TRUE(endpoint->listen(client(7)));
    ClientSlots clients;
    clients.discover();
    EXPECT_TRUE(clients.found(7));
    endpoint.reset();
    clients.discover();
    EXPECT_FALSE(clients.found(7));
    EXPECT_FALSE(present(client(7)));
}
