// The network scheme on its own: a poll session without a window, a status panel on a
// bare widget and an instrument on the loopback address; the program's clock moved by hand.

#include "devices/common/transports/network_connection.h"
#include "devices/common/transports/network_scheme.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/widgets/traffic_log.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/timer.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/file_access.h"
#include "sim/loopback_tcp_peer.h"
#include "support/memory_line.h"
#include "support/quiet_session_owner.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString addressFile = QStringLiteral("scheme-address.txt");

// Answers every "P\r" with a reading, unless told to stay silent.
class ReadingPeer : public LoopbackTcpPeer {
protected:
    QList<QByteArray> answer(QByteArray& pending) override
    {
        QList<QByteArray> replies;
        for (qsizetype end; (end = pending.indexOf('\r')) >= 0;) {
            requests << pending.left(end);
            pending.remove(0, end + 1);
            replies << QByteArray("21.5");
        }
        return replies;
    }
};

// A network window reduced to what the scheme and the session ask of it: requests paced
// by the scheme's one-shot timer, every read event one reply.
class SchemeOwner : public QuietSessionOwner {
public:
    explicit SchemeOwner(int& port)
        : scheme(session, log, &parent,
                 {.addressFile = addressFile,
                  .defaultAddress = QStringLiteral("127.0.0.1"),
                  .port = [&port] { return port; },
                  .idleStatus = QStringLiteral("Status: Disconnected"),
                  .pacingTimerName = QStringLiteral("Timer1"),
                  .feedsLink = true,
                  .trendEveryReads = 10},
                 {.makeTimer =
                      [this](const QString& name, int ms, std::function<void()> tick) {
                          auto* timer = new Timer(&parent, name);
                          timer->setEnabled(false);
                          timer->setInterval(ms);
                          timer->onTimer = std::move(tick);
                          return timer;
                      },
                  .restart = [this] { start(); },
                  .nextRequest = [this] { session.sendNext(); },
                  .handOver = [this] { ++handOvers; },
                  .feedLink = [this] { ++linkFeeds; },
                  .addTrendPoint = [this] { ++trendPoints; }})
    {
        log.setLines(std::make_unique<ListLines>(logLines));
        session.framing().setCompletion(ReplyCompletion::ReadEvent);
        NetworkScheme::useReplyPhase(session.settings().cycle.watchdog);
    }

    // The window's Start: the session's, then the pacing timer's first pause.
    void start()
    {
        ++starts;
        session.start();
        scheme.started();
    }
    // The pacing timer's pause is over.
    void paced() { scheme.pacingTimer->onTimer(); }
    bool logged(const QString& start) const
    {
        return std::any_of(logLines.begin(), logLines.end(), [&](const QString& l) { return l.startsWith(start); });
    }
    QString status() const { return scheme.statusPanel->caption(); }

    QByteArray pollCommand(int) override { return "P\r"; }
    void parseReply(int, const QString& reply) override { replies << reply; }
    int writePollCommand(const QByteArray& command) override
    {
        session.writeCommand(command);
        return 1;
    }
    void replyTimedOut() override { session.timedOut(); }
    QString connectionTarget() const override { return scheme.address(); }
    void prepareStart() override { scheme.prepareStart(); }
    void restartAfterSilence() override { scheme.askAgainOrReconnect([this] { session.sendNext(); }); }
    void restartWithStart() override { start(); }
    void logCommand(const QByteArray& command) override { log.add(QString::fromLatin1(command.trimmed())); }
    void markRowsMissing() override { ++rowsMissing; }
    TrafficLog& trafficLog() override { return log; }

    QWidget parent;
    TrafficLog log;
    QStringList logLines;
    PollSession session{*this};
    NetworkScheme scheme;
    QStringList replies;
    int starts = 0;
    int handOvers = 0;
    int linkFeeds = 0;
    int trendPoints = 0;
    int rowsMissing = 0;
};

class NetworkSchemeTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        port = peer.port();
    }
    void TearDown() override { QFile::remove(besideExecutable(addressFile)); }
    // Started, connected, and the instrument has answered once.
    void answeredOnce()
    {
        owner.start();
        ASSERT_TRUE(processEventsUntil([&] { return owner.session.connection().isOpen(); }));
        owner.paced();
        ASSERT_TRUE(processEventsUntil([&] { return owner.replies.size() == 1; }));
    }
    // Every read event, answered or unasked, and until it has been handled.
    void readEvent(const QByteArray& bytes)
    {
        const int before = owner.handOvers;
        peer.send(bytes);
        ASSERT_TRUE(processEventsUntil([&] { return owner.handOvers > before; }));
    }
    // The connect watchdog's ticks over ms of the program's clock.
    void connectTicks(int ms)
    {
        for (int t = 0; t < ms; t += 400) {
            Clock::advanceMs(400);
            if (owner.scheme.connectTimer->enabled())
                owner.scheme.connectTick();
        }
    }

    ReadingPeer peer;
    int port = 0;
    SchemeOwner owner{port};
};

} // namespace

TEST_F(NetworkSchemeTest, StartConnectsToTheAddressFileOrTheDefault)
{
    const QString file = besideExecutable(addressFile);
    const std::pair<QByteArray, QString> cases[] = {
        {{}, QStringLiteral("127.0.0.1")},
        {"localhost\r\n10.0.0.1\r\n", QStringLiteral("localhost")},
        {"ombrel-3.lab", QStringLiteral("ombrel-3.lab")},
    };
    for (const auto& [contents, address] : cases) {
        QFile::remove(file);
        if (!contents.isEmpty()) {
            ASSERT_TRUE(writeWholeFile(file, contents));
        }
        EXPECT_EQ(owner.scheme.address(), address);
    }
    QFile::remove(file);
    EXPECT_EQ(owner.status(), QStringLiteral("Status: Disconnected"));
    owner.start();
    EXPECT_EQ(owner.status(), QStringLiteral("Status: Connecting."));
    EXPECT_TRUE(owner.scheme.pacingTimer->enabled());
    ASSERT_TRUE(processEventsUntil([&] { return peer.connections == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return owner.status() == QStringLiteral("Status: Connected with "); }));
    // Connected is not answered: the connect watchdog watches until the first read event.
    EXPECT_TRUE(owner.scheme.connectTimer->enabled());
}

// The request goes out only when the pacing timer's pause is over, and every read event
// (whatever it held) arms the next pause: the hand-over and the link at every read, the
// trend at every tenth.
TEST_F(NetworkSchemeTest, EachReadEventEndsTheConnectPhaseAndPacesTheNextRequest)
{
    owner.start();
    ASSERT_TRUE(processEventsUntil([&] { return owner.session.connection().isOpen(); }));
    owner.scheme.pacingTimer->setEnabled(false);
    owner.paced();
    ASSERT_TRUE(processEventsUntil([&] { return owner.replies.size() == 1; }));
    EXPECT_EQ(owner.replies, QStringList{QStringLiteral("21.5")});
    EXPECT_EQ(owner.status(), QStringLiteral("Status: Connected"));
    EXPECT_FALSE(owner.scheme.connectTimer->enabled());
    EXPECT_TRUE(owner.scheme.pacingTimer->enabled());
    EXPECT_EQ(peer.requests.size(), 1);
    for (int i = 0; i < 9; ++i)
        readEvent("x");
    EXPECT_EQ(owner.handOvers, 10);
    EXPECT_EQ(owner.linkFeeds, 10);
    EXPECT_EQ(owner.trendPoints, 1);
    EXPECT_EQ(peer.requests.size(), 1);
}

// Nothing ever answers: the connect watchdog counts dots, then starts once more with the
// unit-address box ticked, then waits. The reply watchdog keeps out of it.
TEST_F(NetworkSchemeTest, AnInstrumentThatNeverConnectsIsRetriedOnceAsUnit255)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    port = closed.serverPort();
    closed.close();
    owner.start();
    ASSERT_TRUE(processEventsUntil([] { return !scriptedDialogs().texts(QStringLiteral("warning")).isEmpty(); }));
    EXPECT_EQ(owner.scheme.unitIdentifier(), 1);
    connectTicks(2000);
    EXPECT_TRUE(owner.status().startsWith(QStringLiteral("Status: Connecting..")));
    EXPECT_EQ(owner.scheme.statusPanel->fontColor(), QColor(Qt::red));
    connectTicks(8400);
    EXPECT_EQ(owner.starts, 2);
    EXPECT_TRUE(owner.scheme.unitAddressButton->checked());
    EXPECT_EQ(owner.scheme.unitAddressButton->fontColor(), QColor(Qt::red));
    EXPECT_EQ(owner.scheme.unitIdentifier(), 255);
    // The retry is a Start: its failure shows its box again.
    ASSERT_TRUE(processEventsUntil([] { return scriptedDialogs().texts(QStringLiteral("warning")).size() == 2; }));
    connectTicks(20000);
    owner.session.tick();
    EXPECT_EQ(owner.starts, 2);
    EXPECT_FALSE(owner.scheme.connectTimer->enabled());
    EXPECT_TRUE(owner.status().startsWith(QStringLiteral("Status: Connecting")));
    EXPECT_FALSE(owner.logged(QStringLiteral("Restarted: ")));
    EXPECT_EQ(owner.rowsMissing, 0);
}

// Once the instrument has answered, silence is the reply watchdog's: "Restarted: ", the
// rows shown missing, the request asked again; a line the instrument closed is connected
// again, and its connect time-out never turns the instrument into unit 255.
TEST_F(NetworkSchemeTest, AnInstrumentThatFallsSilentIsRestartedAndADroppedLineReconnected)
{
    answeredOnce();
    peer.silent = true;
    peer.clear();
    Clock::advanceMs(10001);
    owner.session.tick();
    EXPECT_TRUE(owner.logged(QStringLiteral("Restarted: ")));
    EXPECT_EQ(owner.rowsMissing, 1);
    ASSERT_TRUE(processEventsUntil([&] { return peer.requests.size() == 1; }));

    peer.silent = false;
    peer.dropConnection();
    ASSERT_TRUE(processEventsUntil([&] { return owner.status() == QStringLiteral("Status: Disconnected."); }));
    Clock::advanceMs(10001);
    owner.session.tick();
    EXPECT_TRUE(owner.logged(QStringLiteral("not connected")));
    EXPECT_EQ(owner.rowsMissing, 2);
    ASSERT_TRUE(processEventsUntil([&] { return peer.connections == 2; }));
    connectTicks(10400);
    EXPECT_FALSE(owner.scheme.unitAddressButton->checked());
    EXPECT_EQ(owner.starts, 1);
    // The conversation goes on over the new connection.
    owner.paced();
    ASSERT_TRUE(processEventsUntil([&] { return owner.replies.size() == 2; }));
    EXPECT_EQ(owner.status(), QStringLiteral("Status: Connected"));
}

// The countdown lines and the restart at a quiet tick work on a connection whose bytes
// come by event as on a serial line: a tick is quiet when no read event came since the
// last one. Before the first read of an instrument never read neither runs (each case a
// window of its own: one read before at its address is watched from its Start on).
TEST_F(NetworkSchemeTest, CountdownLinesAndTheQuietTickRestartOnANetworkConnection)
{
    struct Case {
        bool countdown;
        bool restartOnQuietTick;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.countdown);
        SchemeOwner owner{port};
        WatchdogPolicy& policy = owner.session.settings().cycle.watchdog;
        policy.countdownLines = c.countdown;
        policy.restartOnEmptyTick = c.restartOnQuietTick;
        owner.start();
        ASSERT_TRUE(processEventsUntil([&] { return owner.session.connection().isOpen(); }));
        owner.session.tick();
        EXPECT_TRUE(owner.logLines.filter(QStringLiteral("re-start")).isEmpty());
        EXPECT_FALSE(owner.logged(QStringLiteral("Restarted: ")));
        const int replies = int(owner.replies.size());
        owner.paced();
        ASSERT_TRUE(processEventsUntil([&] { return owner.replies.size() == replies + 1; }));
        owner.session.tick();   // bytes came since the last tick
        EXPECT_TRUE(owner.logLines.filter(QStringLiteral("re-start")).isEmpty());
        EXPECT_FALSE(owner.logged(QStringLiteral("Restarted: ")));
        owner.session.tick();   // quiet
        EXPECT_EQ(owner.logged(QStringLiteral("Interface re-starting in: ")), c.countdown);
        EXPECT_EQ(owner.logged(QStringLiteral("Restarted: ")), c.restartOnQuietTick);
    }
}
