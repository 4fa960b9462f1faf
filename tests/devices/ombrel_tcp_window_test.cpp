#include "devices/common/transports/network_connection.h"
#include "devices/precision/ombrel_tcp_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/file_access.h"
#include "sim/ombrel_tcp_simulator.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QList<QByteArray> lines(std::initializer_list<const char*> texts)
{
    QList<QByteArray> list;
    for (const char* t : texts)
        list << QByteArray(t);
    return list;
}

// An Ombrel placed on "Ethernet", its address file naming the loopback address where
// the simulator listens.
class OmbrelTcpTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        savedPort = TOmbrelTCPWindow::instrumentPort;
        TOmbrelTCPWindow::instrumentPort = sim.port();
        ASSERT_TRUE(writeWholeFile(besideExecutable(TOmbrelTCPWindow::addressFileName), "127.0.0.1\r\n"));
        ombrel = placeWindow<TOmbrelTCPWindow>(QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("Ethernet"));
        ASSERT_NE(ombrel, nullptr);
    }
    void TearDown() override
    {
        TOmbrelTCPWindow::instrumentPort = savedPort;
        QFile::remove(besideExecutable(TOmbrelTCPWindow::addressFileName));
        StartedProgramTest::TearDown();
    }
    // Connected, the remote command heard and the identification asked.
    void connect()
    {
        ombrel->Button17Click();
        ASSERT_TRUE(processEventsUntil([&] { return sim.heard.startsWith("OMBR:REM\r"); }, 3000));
        Clock::advanceMs(5000);
        ombrel->Timer1aTimer();
    }
    bool logHas(const QString& start) const
    {
        const QStringList lines = ombrel->Memo1->lines().toStringList();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }

    OmbrelTcpSimulator sim;
    TOmbrelTCPWindow* ombrel = nullptr;
    int savedPort = 0;
};

TEST_F(OmbrelTcpTest, TheConversationWithTwoProbesThenTheFirstThreeChannels)
{
    sim.instrument.probes = {{"PRT-A", "S1", "PRT"}, {"PRT-B", "S2", "PRT"}};
    ombrel->Button17Click();
    EXPECT_EQ(ombrel->Panel1a->caption(), QStringLiteral("Status: Connecting."));
    EXPECT_EQ(ombrel->StringGrid1->rowCount(), 4);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(ombrel->StringGrid1->cells(5, row), QStringLiteral("TRUE"));
    ASSERT_TRUE(processEventsUntil([&] { return sim.heard == "OMBR:REM\r"; }, 3000));
    EXPECT_EQ(ombrel->Panel1a->caption(), QStringLiteral("Status: Connected with "));
    Clock::advanceMs(5000);
    ombrel->Timer1aTimer();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() >= 14; }, 3000));
    EXPECT_EQ(sim.requests.mid(0, 14),
              lines({"OMBR:REM", "*IDN?", "PROB:COUN?", "PROB:NAME1?", "PROB:NAME2?", "PROB:SER1?", "PROB:SER2?",
                     "PROB:TYP1?", "PROB:TYP2?", "OMBR:COUN?", "MEAS:TEMP1?", "MEAS:TEMP10?", "MEAS:TEMP11?",
                     "MEAS:TEMP1?"}));
    EXPECT_EQ(ombrel->StringGrid3->cells(1, 2), QStringLiteral("PRT-B"));
    EXPECT_EQ(ombrel->StringGrid3->cells(3, 1), QStringLiteral("PRT"));
    EXPECT_TRUE(logHas(QStringLiteral("User probe: S2")));
    EXPECT_EQ(ombrel->Panel1a->caption(), QStringLiteral("Status: Connected"));
    EXPECT_EQ(ombrel->StringGrid1->cells(1, 3), QStringLiteral("31.000"));

    TDataloggerWindow* logger = datalogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(logger->liveChannelCount(), 3);
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2Ombrel  Chan 10 Ethernet"));
}

TEST_F(OmbrelTcpTest, AProbeCountThatIsNoNumberIsWaitedOutThenTheExpansionCountAsked)
{
    sim.instrument.probeCount = "none";
    connect();
    ASSERT_TRUE(processEventsUntil([&] { return logHas(QStringLiteral("none")); }, 3000));
    // Refused as no count, given up on inside the window's wait and then owed as long as it
    // may still come: the check goes on with no probes, and the silence restart never ends it.
    for (int ms = 0; ms < 90000 && !logHas(QStringLiteral("User probe count: ")); ms += 400) {
        Clock::advanceMs(400);
        ombrel->pollTick();
    }
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("MEAS:TEMP1?"); }, 3000))
        << ombrel->Memo1->lines().toStringList().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(logHas(QStringLiteral("Restarted: ")));
    EXPECT_EQ(sim.requests.mid(0, 4), lines({"OMBR:REM", "*IDN?", "PROB:COUN?", "OMBR:COUN?"}));
    EXPECT_EQ(ombrel->StringGrid3->rowCount(), 2);
    EXPECT_EQ(ombrel->StringGrid3->cells(1, 1), QString());
}

// A line that cannot be the probe count, read ahead of it: were it taken for the count, the
// count would be taken for the expansion count and the expansion count for Chan 1's reading.
TEST_F(OmbrelTcpTest, ALineAheadOfTheProbeCountIsNoAnswerAndEveryAnswerIsFiledByItsQuestion)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"a bare line end", "\r"},
        {"a noise line", "#?~noise\r"},
        {"an echo of the request", "PROB:COUN?\r"},
    };
    for (const auto& [what, line] : cases) {
        SCOPED_TRACE(what);
        // The instrument has no probes and sends the line just before its count.
        sim.instrument.probeCount = line + "0";
        sim.clear();
        ombrel->Memo1->lines().clear();
        connect();
        ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("MEAS:TEMP10?"); }, 3000));
        EXPECT_TRUE(logHas(QStringLiteral("User probe count: 0")));
        EXPECT_EQ(ombrel->Label4->caption(), QStringLiteral("1"));
        EXPECT_EQ(ombrel->StringGrid1->cells(0, 2), QStringLiteral("Chan 10"));
        EXPECT_EQ(ombrel->StringGrid1->cells(1, 1), QStringLiteral("21.000"));
    }
}

TEST_F(OmbrelTcpTest, NothingListeningEndsInConnectionFailedAtTenSeconds)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TOmbrelTCPWindow::instrumentPort = port;
    TOmbrelTCPWindow* unreachable = ombrel;
    unreachable->Button17Click();
    // The refused connection shows its message box.
    ASSERT_TRUE(processEventsUntil([] { return !scriptedDialogs().texts(QStringLiteral("warning")).isEmpty(); }));
    EXPECT_EQ(scriptedDialogs().texts().size(), 1);
    // The progress goes on by the program's clock: a dot every 400 ms (the display may
    // have ticked already while the refusal came), back to none past 26 characters,
    // "Connection Failed" from 10 s after Start on.
    const QString connecting = QStringLiteral("Status: Connecting");
    QString shown = unreachable->Panel1a->caption();
    ASSERT_TRUE(shown.startsWith(connecting)) << shown.toStdString();
    int restarts = 0;
    for (int t = 400; t <= 10400; t += 400) {
        Clock::advanceMs(400);
        unreachable->Timer2aTimer();
        const QString now = unreachable->Panel1a->caption();
        if (t < 10000) {
            const QString grown = shown + QLatin1Char('.');
            EXPECT_EQ(now, grown.size() > 26 ? connecting : grown) << t;
            restarts += now == connecting;
        } else {
            EXPECT_EQ(now, QStringLiteral("Connection Failed")) << t;
        }
        shown = now;
    }
    EXPECT_GE(restarts, 2);
    EXPECT_FALSE(unreachable->Timer2a->enabled());
    EXPECT_EQ(scriptedDialogs().texts().size(), 1);
}

TEST_F(OmbrelTcpTest, AnAddressTheSocketRefusesShowsItsMessageBoxAndEndsStart)
{
    ASSERT_TRUE(writeWholeFile(besideExecutable(TOmbrelTCPWindow::addressFileName), "\r\n127.0.0.1\r\n"));
    ombrel->Button17Click();
    // The box says what the socket refused, not what the address entry asks for.
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{QStringLiteral("Not an IPv4 address or host name: \"\"")});
    EXPECT_FALSE(ombrel->Timer2a->enabled());
    EXPECT_FALSE(ombrel->running());
    // Start ended before the connecting rows were set up.
    EXPECT_EQ(ombrel->Panel1a->caption(), QString());
}

TEST_F(OmbrelTcpTest, ADroppedConnectionIsShownAndTheWatchdogConnectsAgain)
{
    connect();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("MEAS:TEMP10?"); }, 3000));
    sim.dropConnection();
    ASSERT_TRUE(processEventsUntil([&] { return ombrel->Panel1a->caption() == QStringLiteral("Status: Disconnected."); }, 3000));
    // What can't go out is not logged as sent.
    ombrel->Memo1->lines().clear();
    ombrel->SendCommand(QStringLiteral("MEAS:TEMP1?"));
    EXPECT_EQ(ombrel->Memo1->lines().toStringList(), QStringList{"not connected"});
    sim.clear();
    Clock::advanceMs(15001);
    ombrel->pollTick();
    EXPECT_TRUE(logHas(QStringLiteral("Restarted: ")));
    ASSERT_TRUE(processEventsUntil([&] { return sim.connections == 2 && sim.heard == "OMBR:REM\r"; }, 3000));
    Clock::advanceMs(5000);
    ombrel->Timer1aTimer();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("MEAS:TEMP1?"); }, 3000));
}

TEST_F(OmbrelTcpTest, AReplyArrivingByteByByteIsHandledOnceWithoutItsBlanks)
{
    connect();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("MEAS:TEMP1?"); }, 3000));
    ASSERT_TRUE(processEventsUntil([&] { return !ombrel->StringGrid1->cells(1, 1).isEmpty(); }, 3000));
    // The request in flight when the instrument falls silent stays unanswered.
    sim.instrument.silent = true;
    const qsizetype seen = sim.requests.size();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() > seen; }, 3000));
    processEventsUntil([] { return false; }, 50);
    const qsizetype before = sim.requests.size();
    const int row = ombrel->CurrentChannel + 1;
    for (char byte : QByteArray("2 5. 5\r")) {
        sim.send(QByteArray(1, byte));
        processEventsUntil([] { return false; }, 5);
    }
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.size() == before + 1; }, 3000));
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(sim.requests.size(), before + 1);
    EXPECT_EQ(ombrel->StringGrid1->cells(1, row), QStringLiteral("25.5"));
}

// A lab that names its instruments: the name is looked up at Start, and the status
// shows the peer under the name the file gives.
TEST_F(OmbrelTcpTest, AHostNameInTheAddressFileIsConnectedToAndShown)
{
    ASSERT_TRUE(writeWholeFile(besideExecutable(TOmbrelTCPWindow::addressFileName), "localhost\r\n"));
    ombrel->Button17Click();
    ASSERT_TRUE(processEventsUntil([&] { return sim.heard == "OMBR:REM\r"; }, 3000));
    EXPECT_EQ(ombrel->Panel1a->caption(), QStringLiteral("Status: Connected with localhost"));
    Clock::advanceMs(5000);
    ombrel->Timer1aTimer();
    ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("MEAS:TEMP1?"); }, 3000));
    ASSERT_TRUE(processEventsUntil([&] { return !ombrel->StringGrid1->cells(1, 1).isEmpty(); }, 3000));
    EXPECT_EQ(ombrel->Panel1a->caption(), QStringLiteral("Status: Connected"));
}

// A name written through Set IP Address that does not resolve: the failed lookup is
// logged with the name and shown once, as any failed connection is, nothing reaches the
// instrument, and the progress display ends in "Connection Failed" as for any
// connection that never comes up.
TEST_F(OmbrelTcpTest, ANameThatDoesNotResolveIsAFailedConnectionWithItsMessage)
{
    scriptedDialogs().answerText(QStringLiteral("ombrel-3.lab.invalid"));
    ombrel->Button1Click();
    EXPECT_EQ(readRegularFile(besideExecutable(TOmbrelTCPWindow::addressFileName), 100).bytes,
              QByteArray("ombrel-3.lab.invalid\r\n"));
    ombrel->Button17Click();
    EXPECT_EQ(ombrel->Panel1a->caption(), QStringLiteral("Status: Connecting."));
    ASSERT_TRUE(processEventsUntil([&] { return logHas(QStringLiteral("Host not found: ombrel-3.lab.invalid")); }, 3000));
    EXPECT_FALSE(ombrel->connection().isOpen());
    for (int t = 400; t <= 10400; t += 400) {
        Clock::advanceMs(400);
        ombrel->Timer2aTimer();
    }
    EXPECT_EQ(ombrel->Panel1a->caption(), QStringLiteral("Connection Failed"));
    EXPECT_EQ(sim.connections, 0);
    EXPECT_EQ(scriptedDialogs().texts("warning"), QStringList{QStringLiteral("Host not found: ombrel-3.lab.invalid")});
}

TEST_F(OmbrelTcpTest, SetIpAddressWritesAnEntryWithADotOnly)
{
    const QString file = besideExecutable(TOmbrelTCPWindow::addressFileName);
    scriptedDialogs().answerText(QStringLiteral("10.0.0.7"));
    ombrel->Button1Click();
    EXPECT_EQ(readRegularFile(file, 100).bytes, QByteArray("10.0.0.7\r\n"));
    scriptedDialogs().answerText(QStringLiteral("localhost"));
    ombrel->Button1Click();
    EXPECT_EQ(scriptedDialogs().texts("information"), QStringList{"Please enter a valid IP address"});
    EXPECT_EQ(readRegularFile(file, 100).bytes, QByteArray("10.0.0.7\r\n"));
    // Cancel keeps the line; without a file it is refused.
    ombrel->Button1Click();
    EXPECT_EQ(readRegularFile(file, 100).bytes, QByteArray("10.0.0.7\r\n"));
    QFile::remove(file);
    ombrel->Button1Click();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(scriptedDialogs().texts("information").size(), 2);
}

// The status panel and the Set IP Address button the window takes from its connection
// scheme, reached as the user reaches them.
TEST_F(OmbrelTcpTest, TheSchemesStatusPanelShowsTheInterfaceAndItsButtonSetsTheAddress)
{
    ombrel->showDataPage();
    ombrel->Panel1a->onClick();
    EXPECT_EQ(ombrel->Notebook1->activePage(), QStringLiteral("Interface"));
    EXPECT_EQ(ombrel->Button1->caption(), QStringLiteral("Set IP Address"));
    scriptedDialogs().answerText(QStringLiteral("10.0.0.8"));
    ombrel->Button1->onClick();
    EXPECT_EQ(readRegularFile(besideExecutable(TOmbrelTCPWindow::addressFileName), 100).bytes,
              QByteArray("10.0.0.8\r\n"));
}

TEST_F(OmbrelTcpTest, StartReadsTheFirstLineOfTheAddressFileOrTakesTheDefault)
{
    const QString file = besideExecutable(TOmbrelTCPWindow::addressFileName);
    const std::pair<QByteArray, QString> cases[] = {
        {"10.1.2.3\r\n192.168.0.9\r\n", QStringLiteral("10.1.2.3")},
        {"127.0.0.1", QStringLiteral("127.0.0.1")},
        {{}, TOmbrelTCPWindow::defaultAddress},
    };
    for (const auto& [contents, address] : cases) {
        QFile::remove(file);
        if (!contents.isEmpty()) {
            ASSERT_TRUE(writeWholeFile(file, contents));
        }
        ombrel->Button17Click();
        EXPECT_EQ(dynamic_cast<NetworkConnection&>(ombrel->connection()).socket().address(), address);
        EXPECT_EQ(QFile::exists(file), !contents.isEmpty());
    }
    ombrel->connection().close();
}

TEST_F(OmbrelTcpTest, TheProbeCountIsCappedAtAHundredAsOnTheSerialLine)
{
    // The count the instrument reports, and the probes then asked for.
    const std::pair<QByteArray, int> cases[] = {
        {"0", 0}, {"100", 100}, {"101", 100}, {"1000000", 100}, {"2147483647", 100},
    };
    for (const auto& [count, asked] : cases) {
        SCOPED_TRACE(count.toStdString());
        sim.instrument.probeCount = count;
        sim.clear();
        connect();
        ASSERT_TRUE(processEventsUntil([&] { return sim.requests.contains("OMBR:COUN?"); }, 20000));
        const qsizetype expansion = sim.requests.indexOf("OMBR:COUN?");
        const QList<QByteArray> probeQueries = sim.requests.mid(3, expansion - 3);
        ASSERT_EQ(probeQueries.size(), 3 * asked);
        if (asked > 0) {
            EXPECT_EQ(probeQueries.first(), QByteArray("PROB:NAME1?"));
            EXPECT_EQ(probeQueries.last(), "PROB:TYP" + QByteArray::number(asked) + "?");
        }
        EXPECT_EQ(ombrel->StringGrid3->rowCount(), std::max(asked, 1) + 1);
    }
}

}
