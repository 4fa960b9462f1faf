// The loopback Modbus/TCP peer the network windows are tested against, and the frames
// of both judged by libmodbus, an implementation written elsewhere.

#include "devices/blocks/dravenor_advanced_protocol.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/modbus_tcp.h"
#include "sim/libmodbus_tcp_peer.h"
#include "sim/modbus_tcp_simulator.h"
#include "support/test_environment.h"
#include "tcp_test_client.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

#include <future>

namespace {

using Verdict = ModbusTcp::Reply::Verdict;

// Allows spaces between the bytes, so frames can be written legibly: "01 83" gives the two bytes
// 0x01 and 0x83.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Builds a read of a freely chosen range, for addresses the peers do not hold.
QByteArray read(quint8 unit, quint16 start, quint16 count)
{
    return ModbusTcp::readRequest(ModbusTcp::readTransaction, unit, ModbusRtu::ReadHoldingRegisters, start, count);
}

// Runs the simulator and a plain TCP client in one program. Four floats of two registers each fill
// 0x8400 to 0x8407, the eight registers that the read of channel 0 asks for.
class ModbusTcpSimulatorTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        sim.setFloat(0x8400, 100.0f);
        sim.setFloat(0x8402, 0.0f);
        sim.setFloat(0x8404, 101.0f);
        sim.setFloat(0x8406, 0.0f);
        client = std::make_unique<TcpTestClient>(sim.port());
        ASSERT_TRUE(client->isConnected());
    }
    // The frames a request brings back, cut from everything received.
    QList<QByteArray> ask(const QByteArray& request, qsizetype replyBytes)
    {
        // Earlier bytes are dropped first, so the count and the frames belong to this request
        // alone.
        client->clear();
        client->send(request);
        // replyBytes is the length of the whole answer; with a smaller number the wait could end
        // before the frame is complete.
        EXPECT_TRUE(client->waitForBytes(replyBytes));
        QByteArray buffer = client->received;
        return ModbusTcp::takeFrames(buffer);
    }

    // Declared before the client, so it is listening when SetUp asks for its port and is destroyed
    // after the client.
    ModbusTcpSimulator sim;
    std::unique_ptr<TcpTestClient> client;
};

TEST_F(ModbusTcpSimulatorTest, ReadsAndWritesItsRegistersAndRefusesWhatItHasNot)
{
    const QByteArray request = DravenorAdvanced::readRequest(0, false);
    // 25 bytes are the 7-byte header, the function, the byte count and 16 bytes of data. The
    // length field counts from the unit on: 1 + 1 + 1 + 16 = 19, or 0x13.
    const QList<QByteArray> replies = ask(request, 25);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0], hex("34 36 00 00 00 13 01 03 10 42 C8 00 00 00 00 00 00 42 CA 00 00 00 00 00 00"));
    const ModbusTcp::Reply checked = ModbusTcp::checkReply(replies[0], request);
    ASSERT_EQ(checked.verdict, Verdict::Accepted);
    // Row 1 comes from the third float, at 0x8404: its bytes 42 CA 00 00 are 101.0.
    EXPECT_EQ(DravenorAdvanced::rowsOfRead(0, checked.data)[1].value, QStringLiteral("101.000"));

    const QByteArray write = *DravenorAdvanced::setpointWrite(QStringLiteral("150.25"), false);
    // A write is answered with its start address and register count but no data, hence 12 bytes.
    EXPECT_EQ(ask(write, 12), QList<QByteArray>{hex("34 37 00 00 00 06 01 10 84 04 00 02")});
    EXPECT_EQ(sim.floatValue(0x8404), 150.25f);
    EXPECT_EQ(sim.requests, (QList<QByteArray>{request, write}));

    // A register it has not, a function it does not serve, a write whose count lies.
    EXPECT_EQ(ask(read(1, 0x8200, 8), 9), QList<QByteArray>{hex("34 36 00 00 00 03 01 83 02")});
    // An exception returns the function with its top bit set, 0x2B becoming 0xAB, and then a code,
    // 9 bytes in all.
    EXPECT_EQ(ask(hex("00 09 00 00 00 02 01 2B"), 9), QList<QByteArray>{hex("00 09 00 00 00 03 01 AB 01")});
    // Two registers need four data bytes, but the count says 2, so the write is refused with code
    // 3.
    EXPECT_EQ(ask(hex("34 37 00 00 00 09 01 10 84 04 00 02 02 43 16"), 9),
              QList<QByteArray>{hex("34 37 00 00 00 03 01 90 03")});
    sim.setReadException(4);
    // value(0) yields an empty frame when nothing came back, so a missing answer fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(ModbusTcp::checkReply(ask(request, 9).value(0), request).exceptionCode, 4);
}

TEST_F(ModbusTcpSimulatorTest, AnswersOnlyUnit255OrNothingWhenToldTo)
{
    // The first request carries unit 1 and must go unanswered; the same read with unit 255 is then
    // accepted.
    sim.onlyUnit255 = true;
    client->send(DravenorAdvanced::readRequest(0, false));
    client->settle();
    EXPECT_TRUE(client->received.isEmpty());
    // Requests are recorded even when they get no answer, which is why the count reaches 3 at the
    // end.
    EXPECT_EQ(sim.requests.size(), 1);
    const QList<QByteArray> replies = ask(DravenorAdvanced::readRequest(0, true), 25);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(ModbusTcp::checkReply(replies[0], DravenorAdvanced::readRequest(0, true)).verdict, Verdict::Accepted);

    sim.silent = true;
    client->clear();
    client->send(DravenorAdvanced::readRequest(0, true));
    client->settle();
    EXPECT_TRUE(client->received.isEmpty());
    EXPECT_EQ(sim.requests.size(), 3);
}

TEST_F(ModbusTcpSimulatorTest, SplitsMergesAndHangsUpWhenToldTo)
{
    const QByteArray request = DravenorAdvanced::readRequest(0, false);
    // The cut falls after the first data byte, so the client sees reads of 10 and 15 bytes that
    // must still join into one frame.
    sim.splitAt = 10;
    sim.splitPauseMs = 300;
    ASSERT_EQ(ask(request, 25).size(), 1);
    ASSERT_EQ(client->reads.size(), 2);
    EXPECT_EQ(client->reads[0].size(), 10);

    // The write's answer waits for the read's and both come in one read event.
    sim.splitAt = 0;
    sim.mergeReplies = true;
    client->clear();
    client->send(*DravenorAdvanced::setpointWrite(QStringLiteral("20"), false));
    // Shows that the write's answer is really held back before the read is sent.
    client->settle(100);
    EXPECT_TRUE(client->received.isEmpty());
    client->send(request);
    ASSERT_TRUE(client->waitForBytes(12 + 25));
    ASSERT_EQ(client->reads.size(), 1);
    QByteArray buffer = client->reads[0];
    const QList<QByteArray> frames = ModbusTcp::takeFrames(buffer);
    ASSERT_EQ(frames.size(), 2);
    // The transaction numbers tell the two answers apart and show that they kept the order of
    // their requests.
    EXPECT_EQ(ModbusTcp::transactionOf(frames[0]), ModbusTcp::writeTransaction);
    EXPECT_EQ(ModbusTcp::transactionOf(frames[1]), ModbusTcp::readTransaction);

    // Merging has to be off again, or the answer to this single request would be held back.
    sim.mergeReplies = false;
    sim.closeAfterReplies = 1;
    ASSERT_EQ(ask(request, 25).size(), 1);
    EXPECT_TRUE(processEventsUntil([&] { return client->closedByPeer; }));
}

TEST(LibmodbusTcpTest, LibmodbusServesTheRequestsAsBuilt)
{
    // The table covers 0x208 registers from 0x8200, so it ends at 0x8407, the last register of the
    // channel 0 read.
    LibmodbusTcpServer server(0x8200, 0x208);
    ASSERT_TRUE(server.isListening());
    server.setHoldingFloat(0x8400, 100.0f);
    server.setHoldingFloat(0x8404, 101.0f);
    server.setHoldingFloat(0x8208, -12.5f);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Blocks on the socket without running the event loop. A reply may arrive in parts, so it
    // reads until the length is reached or 5 seconds bring nothing more; a short reply is left for
    // checkReply to judge.
    auto exchange = [&](const QByteArray& request, qsizetype length) {
        socket.write(request);
        QByteArray reply;
        while (reply.size() < length && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        return reply;
    };

    for (bool unit255 : {false, true}) {
        const QByteArray request = DravenorAdvanced::readRequest(0, unit255);
        const ModbusTcp::Reply reply = ModbusTcp::checkReply(exchange(request, 25), request);
        ASSERT_EQ(reply.verdict, Verdict::Accepted) << unit255;
        EXPECT_EQ(DravenorAdvanced::rowsOfRead(0, reply.data)[0].value, QStringLiteral("100.000"));
        EXPECT_EQ(DravenorAdvanced::rowsOfRead(0, reply.data)[1].value, QStringLiteral("101.000"));
    }
    const QByteArray channel2 = DravenorAdvanced::readRequest(2, false);
    const ModbusTcp::Reply reply = ModbusTcp::checkReply(exchange(channel2, 25), channel2);
    ASSERT_EQ(reply.verdict, Verdict::Accepted);
    EXPECT_EQ(DravenorAdvanced::rowsOfRead(2, reply.data)[0].value, QStringLiteral("-12.500"));

    const QByteArray write = *DravenorAdvanced::setpointWrite(QStringLiteral("150.25"), false);
    EXPECT_EQ(ModbusTcp::checkReply(exchange(write, 12), write).verdict, Verdict::Accepted);
    EXPECT_EQ(server.holdingFloat(0x8404), 150.25f);
    // A register beyond its table: libmodbus's exception passes the checks as one.
    const QByteArray beyond = read(1, 0x8000, 2);
    // 0x8000 lies below the table's first register, 0x8200.
    EXPECT_EQ(ModbusTcp::checkReply(exchange(beyond, 9), beyond).verdict, Verdict::Exception);
    // Counted once each answer has gone out, which the client may see first.
    EXPECT_TRUE(server.waitForAnswers(5));
    // Two reads of channel 0, one of channel 2, the write and the exception make five.
    EXPECT_EQ(server.answered(), 5);
}

TEST(LibmodbusTcpTest, LibmodbusAsksAsTheProgramDoesAndTakesThePeersAnswers)
{
    ModbusTcpSimulator sim;
    sim.setFloat(0x8400, 100.0f);
    sim.setFloat(0x8402, 0.0f);
    sim.setFloat(0x8404, 101.0f);
    sim.setFloat(0x8406, 0.0f);
    // The libmodbus call blocks until it is answered, while the simulator needs this thread's
    // event loop to answer, so the call runs on a thread of its own. The port is copied
    // beforehand, so that thread does not touch the simulator.
    auto read = std::async(std::launch::async, [port = sim.port()] {
        return LibmodbusTcpClient::readHolding(port, 1, 0x8400, 8);
    });
    // Asks the future without waiting, so events keep being processed until the call has returned.
    ASSERT_TRUE(processEventsUntil([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::optional<std::vector<quint16>> values = read.get();
    ASSERT_TRUE(values.has_value());
    // The high word of a float comes first: 100.0 is 0x42C80000, and 101.0 starts four registers
    // further on.
    EXPECT_EQ((*values)[0], 0x42C8);
    EXPECT_EQ((*values)[4], 0x42CA);

    auto write = std::async(std::launch::async, [port = sim.port()] {
        // 0x4316 and 0x4000 together are the single 150.25.
        return LibmodbusTcpClient::writeRegisters(port, 255, 0x8404, {0x4316, 0x4000});
    });
    ASSERT_TRUE(processEventsUntil([&] { return write.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(write.get());
    EXPECT_EQ(sim.floatValue(0x8404), 150.25f);

    // libmodbus numbers its transactions its own way; the rest is byte for byte ours.
    ASSERT_EQ(sim.requests.size(), 2);
    // mid(2) leaves out the two transaction bytes. The flags match the units libmodbus was given:
    // false for unit 1, true for unit 255.
    EXPECT_EQ(sim.requests[0].mid(2), DravenorAdvanced::readRequest(0, false).mid(2));
    EXPECT_EQ(sim.requests[1].mid(2), DravenorAdvanced::setpointWrite(QStringLiteral("150.25"), true)->mid(2));
}

}
