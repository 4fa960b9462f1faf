#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "sim/pty_simulator.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

// The harness every instrument simulator is built on, driven through the
// program's own serial port as the instrument windows drive it.
namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Binary frames: a length byte, then that many bytes; the answer is the frame's
// payload reversed after a prefix the test can change while the harness runs.
class FrameSimulator : public PtySimulator {
public:
    FrameSimulator() : PtySimulator(QByteArray()) {}
    ~FrameSimulator() override { stop(); }

    QByteArray prefix = "R";
    int chunks = 0;

protected:
    qsizetype requestLength(const QByteArray& pending, const QByteArray&) override
    {
        if (pending.isEmpty())
            return 0;
        const qsizetype length = 1 + static_cast<unsigned char>(pending[0]);
        return pending.size() >= length ? length : 0;
    }
    QByteArray answer(const QByteArray& request) override
    {
        QByteArray payload = request.mid(1);
        std::reverse(payload.begin(), payload.end());
        return prefix + payload;
    }
    QByteArray answerBytes(const QByteArray&) override
    {
        ++chunks;
        return {};
    }
};

// Answers "SLOW" late, as an instrument busy with a command, and "PING" at once.
class BusySimulator : public PtySimulator {
public:
    static constexpr int lateMs = 60;
    BusySimulator() : PtySimulator("\r") {}
    ~BusySimulator() override { stop(); }

protected:
    QByteArray answer(const QByteArray& request) override
    {
        return request == "SLOW" ? QByteArray("DONE\r\n") : request == "PING" ? QByteArray("PONG\r\n") : QByteArray();
    }
    int replyLateByMs(const QByteArray& request) override { return request == "SLOW" ? lateMs : 0; }
};

// Gives the simulator the port name and opens port there with the line settings.
testing::AssertionResult openOn(const PtySimulator& sim, const char* name, SerialPort& port,
                                const LineSettings& settings)
{
    if (!sim.isOpen())
        return testing::AssertionFailure() << "the simulator has no line";
    mapComNameForTest(name, sim.devicePath());
    if (!port.open(name) || !port.configure(settings))
        return testing::AssertionFailure() << "the port on " << name << " did not open";
    return testing::AssertionSuccess();
}

class PtySimulatorTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        clearTestComMappings();
        sim.setAnswer([](const QByteArray& request) -> QByteArray {
            return request == "PING" ? "PONG\r\n" : QByteArray();
        });
        ASSERT_TRUE(openOn(sim, "COM5", port, {9600, 8, 'N', 1}));
    }
    void TearDown() override { clearTestComMappings(); }

    // Sends a request and returns what the port holds once the harness is done with it.
    QByteArray ask(const QByteArray& request)
    {
        const int before = sim.requestCount();
        EXPECT_TRUE(port.write(request));
        EXPECT_TRUE(sim.waitForRequests(before + 1));
        return port.read(100);
    }

    PtySimulator sim{"\r"};
    SerialPort port;
};

TEST_F(PtySimulatorTest, MisbehavesOnDemandAndKeepsListening)
{
    EXPECT_EQ(ask("PING\r"), "PONG\r\n");
    EXPECT_EQ(ask("HELLO\r"), "");   // an empty answer sends nothing

    sim.dropNextReplies(2);
    EXPECT_EQ(ask("PING\r"), "");
    EXPECT_EQ(ask("PING\r"), "");
    EXPECT_EQ(ask("PING\r"), "PONG\r\n");

    sim.setSilent(true);
    EXPECT_EQ(ask("PING\r"), "");
    sim.setSilent(false);

    sim.setGarbage(QByteArray("\xFF\x00?", 3));
    EXPECT_EQ(ask("PING\r"), QByteArray("\xFF\x00?", 3));
    sim.setGarbage({});
    EXPECT_EQ(ask("PING\r"), "PONG\r\n");

    EXPECT_EQ(sim.requests().size(), 8);
    EXPECT_EQ(sim.requests().first(), "PING");
    EXPECT_EQ(sim.replyCount(), 4);
    EXPECT_EQ(sim.sentText(), QByteArray("PONG\r\nPONG\r\n\xFF\x00?PONG\r\n", 21));
}

TEST_F(PtySimulatorTest, RequestsSplitAcrossWritesAndJoinedInOneAreCutAtTheTerminator)
{
    ASSERT_TRUE(port.write("PI"));
    ASSERT_TRUE(sim.waitForBytes(2));
    EXPECT_EQ(sim.requestCount(), 0);
    ASSERT_TRUE(port.write("NG\rPING\rPI"));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(port.read(100), "PONG\r\nPONG\r\n");

    sim.setTerminator("\r\n");
    ASSERT_TRUE(port.write("NG\r\n"));
    ASSERT_TRUE(sim.waitForRequests(3));
    EXPECT_EQ(sim.requests().last(), "PING");
    EXPECT_EQ(sim.receivedText(), "PING\rPING\rPING\r\n");
}

// Without counting what went out: once the line is heard, every request on it has been
// taken and answered, and each immediate reply already waits in the port, however long
// the kernel took to hand it over on a loaded machine.
TEST_F(PtySimulatorTest, OnceTheLineIsHeardEveryRequestOnItIsAnsweredAndItsReplyWaits)
{
    EXPECT_EQ(PtySimulator::onLine(port.devicePath()), &sim);
    for (int round = 1; round <= 20; ++round) {
        ASSERT_TRUE(port.write("PING\rPI"));
        ASSERT_TRUE(port.write("NG\r"));
        ASSERT_TRUE(sim.waitUntilLineHeard());
        EXPECT_EQ(sim.requestCount(), 2 * round);
        ASSERT_EQ(port.bytesWaiting(), 12) << "round " << round;
        EXPECT_EQ(port.read(100), "PONG\r\nPONG\r\n");
    }
    sim.setSilent(true);
    ASSERT_TRUE(port.write("PING\r"));
    ASSERT_TRUE(sim.waitUntilLineHeard());
    EXPECT_EQ(sim.requestCount(), 41);
    EXPECT_EQ(port.bytesWaiting(), 0);
    // A line whose harness ended stands for no simulator.
    sim.stop();
    EXPECT_EQ(PtySimulator::onLine(port.devicePath()), nullptr);
}

TEST_F(PtySimulatorTest, ADelayedReplyComesLateAndASplitOneInParts)
{
    sim.setReplyDelay(40);
    auto start = Steady::now();
    ASSERT_TRUE(port.write("PING\r"));
    ASSERT_TRUE(sim.waitForReplies(1));
    EXPECT_GE(Steady::now() - start, milliseconds(40));
    EXPECT_EQ(port.read(100), "PONG\r\n");

    sim.setReplyDelay(0);
    sim.setReplySplit(2, 25);
    start = Steady::now();
    ASSERT_TRUE(port.write("PING\r"));
    QByteArray reply;
    std::vector<Steady::time_point> arrivals;
    while (reply.size() < 6 && waitUntil([&] { return port.bytesWaiting() > 0; })) {
        reply += port.read(100);
        arrivals.push_back(Steady::now());
    }
    EXPECT_EQ(reply, "PONG\r\n");
    ASSERT_GE(arrivals.size(), 2u);
    EXPECT_GE(arrivals.back() - start, milliseconds(50));
    EXPECT_TRUE(sim.waitForReplies(2));
}

// A reply late by its request holds the replies after it: nothing overtakes it.
TEST_F(PtySimulatorTest, AReplyLateByItsRequestComesFirstAndTheNextWaitsBehindIt)
{
    BusySimulator busy;
    SerialPort line;
    ASSERT_TRUE(openOn(busy, "COM6", line, {9600, 8, 'N', 1}));
    const auto start = Steady::now();
    ASSERT_TRUE(line.write("SLOW\rPING\r"));
    ASSERT_TRUE(busy.waitForReplies(2));
    EXPECT_GE(Steady::now() - start, milliseconds(BusySimulator::lateMs));
    EXPECT_TRUE(waitUntil([&] { return line.bytesWaiting() >= 12; }));
    EXPECT_EQ(line.read(100), "DONE\r\nPONG\r\n");

    // Once it is out, the next reply comes at once.
    ASSERT_TRUE(line.write("PING\r"));
    ASSERT_TRUE(busy.waitForRequests(3));
    EXPECT_EQ(line.read(100), "PONG\r\n");
}

// Held replies go out when the test says, the oldest first, a part at a time if it wants.
TEST_F(PtySimulatorTest, AHeldReplyGoesOutInThePartsTheTestReleases)
{
    sim.holdReplies(true);
    EXPECT_EQ(sim.oldestHeldReply(), -1);
    ASSERT_TRUE(port.write("PING\rPING\r"));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(sim.oldestHeldReply(), 0);
    EXPECT_EQ(port.bytesWaiting(), 0);

    EXPECT_EQ(sim.releaseHeldBytes(3), 3);
    ASSERT_TRUE(waitUntil([&] { return port.bytesWaiting() >= 3; }));
    EXPECT_EQ(port.read(100), "PON");
    // Still the first reply's rest, and not counted as a whole reply yet.
    EXPECT_EQ(sim.oldestHeldReply(), 0);
    EXPECT_EQ(sim.replyCount(), 0);
    EXPECT_EQ(sim.releaseHeldBytes(), 3);
    ASSERT_TRUE(sim.waitForReplies(1));
    EXPECT_EQ(sim.oldestHeldReply(), 1);
    EXPECT_EQ(sim.releaseRepliesBefore(2), 6);
    ASSERT_TRUE(sim.waitForReplies(2));
    EXPECT_TRUE(waitUntil([&] { return port.bytesWaiting() >= 9; }));
    EXPECT_EQ(port.read(100), "G\r\nPONG\r\n");
    EXPECT_EQ(sim.oldestHeldReply(), -1);
    EXPECT_EQ(sim.releaseHeldBytes(), 0);
}

TEST_F(PtySimulatorTest, RecordsEveryByteWithItsTime)
{
    const auto before = Steady::now();
    ASSERT_TRUE(port.writeEachByte("AB"));
    ASSERT_TRUE(sim.waitForBytes(2));
    const auto after = Steady::now();
    const auto received = sim.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].byte, 'A');
    EXPECT_EQ(received[1].byte, 'B');
    EXPECT_LE(before, received[0].at);
    EXPECT_LE(received[0].at, received[1].at);
    EXPECT_LE(received[1].at, after);

    sim.send("hello");
    EXPECT_TRUE(waitUntil([&] { return port.bytesWaiting() == 5; }));
    EXPECT_EQ(port.read(10), "hello");
    EXPECT_EQ(sim.sentText(), "hello");
    EXPECT_EQ(sim.replyCount(), 0);

    sim.clearRecords();
    EXPECT_TRUE(sim.receivedText().isEmpty());
    EXPECT_TRUE(sim.sentText().isEmpty());
    EXPECT_FALSE(sim.waitForBytes(1, 5));
}

class PtySimulatorFramesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        clearTestComMappings();
    }
    void TearDown() override { clearTestComMappings(); }
};

TEST_F(PtySimulatorFramesTest, BinaryFramesAreCutByTheSimulatorsOwnRule)
{
    FrameSimulator sim;
    SerialPort port;
    ASSERT_TRUE(openOn(sim, "COM6", port, {19200, 8, 'E', 1}));

    // Two frames and the start of a third in one write; a zero byte and the
    // carriage return are payload, not ends.
    ASSERT_TRUE(port.write(QByteArray("\x03" "abc" "\x02\r\x00" "\x03" "x", 9)));
    ASSERT_TRUE(sim.waitForRequests(2));
    EXPECT_EQ(port.read(100), QByteArray("Rcba" "R\x00\r", 7));

    sim.update([&] { sim.prefix = "Q"; });
    ASSERT_TRUE(port.write("yz"));
    ASSERT_TRUE(sim.waitForRequests(3));
    EXPECT_EQ(port.read(100), "Qzyx");
    EXPECT_EQ(sim.requests().last(), "\x03xyz");
    int chunks = 0;
    sim.update([&] { chunks = sim.chunks; });
    EXPECT_GE(chunks, 2);
}

} // namespace
