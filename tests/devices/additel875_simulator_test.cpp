// The loopback Additel 875 peer answers the window's commands with lines its reply
// parser reads, takes setpoints, and misbehaves when told to.

#include "devices/blocks/additel875_protocol.h"
#include "sim/additel875_simulator.h"
#include "support/test_environment.h"
#include "tcp_test_client.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own peer and a client already connected to it. The peer is a member built
// with the fixture, so its port can be read when SetUp makes the client.
class Additel875SimulatorTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        client = std::make_unique<TcpTestClient>(sim.port());
        // A fatal failure in SetUp keeps the test body from running without a connection.
        ASSERT_TRUE(client->isConnected());
    }
    // The line a command brings back.
    QString ask(const QByteArray& command)
    {
        // Drops what an earlier command brought, whose LF would otherwise end the wait below at
        // once.
        client->clear();
        client->send(command);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. After a time-out the caller gets whatever has arrived, perhaps nothing.
        EXPECT_TRUE(processEventsUntil([&] { return client->received.contains('\n'); }));
        return QString::fromLatin1(client->received);
    }

    // Declared before the client, so the client is destroyed first and the peer outlives it.
    Additel875Simulator sim;
    std::unique_ptr<TcpTestClient> client;
};

TEST_F(Additel875SimulatorTest, AnswersEveryQueryOfTheCycleWithALineTheParserReads)
{
    sim.identification = "Additel,ADT875-350,875A00042,1.02";
    const QString identification = ask(Additel875::pollCommand(0));
    EXPECT_EQ(identification, QStringLiteral("Additel,ADT875-350,875A00042,1.02\r\n"));
    EXPECT_EQ(Additel875::modelRange(identification)->upperLimit, QStringLiteral("350"));

    const QString celsius = QStringLiteral("\u00B0C");
    const std::pair<int, QList<std::pair<int, QString>>> steps[] = {
        {1, {{1, "25.00"}}},
        {2, {{2, "24.98"}}},
        {3, {{3, "25.01"}, {4, "25.02"}}},
        {4, {{5, "24.997"}}},
    };
    for (const auto& [step, expected] : steps) {
        const QList<Additel875::RowReading> rows = Additel875::readingsOfReply(step, ask(Additel875::pollCommand(step)));
        // Fatal on a mismatch, because the loop below indexes both lists by the same i.
        ASSERT_EQ(rows.size(), expected.size()) << step;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].row, expected[i].first);
            EXPECT_EQ(rows[i].value, expected[i].second);
            // Step 4 fills the external reference row, which carries no unit.
            EXPECT_EQ(rows[i].unit, step == 4 ? QString() : celsius) << step;
        }
    }
    // The peer records requests without their CR LF, here once each and in step order.
    EXPECT_EQ(sim.requests, (QList<QByteArray>{"*IDN?", "TEMP:TARG?", "MEAS:CONT?", "MEAS:CH? PV", "MEAS:TEMP?"}));
}

TEST_F(Additel875SimulatorTest, TakesASetpointWithoutAnsweringAndReportsIt)
{
    client->send(*Additel875::setpointCommand(QStringLiteral("150")));
    // No reply announces the setpoint's arrival, so the wait watches the peer's own record.
    ASSERT_TRUE(processEventsUntil([&] { return sim.setpoints.size() == 1; }));
    // Gives an unwanted answer time to arrive; checked at once, the buffer could be empty merely
    // because it was early.
    client->settle();
    EXPECT_TRUE(client->received.isEmpty());
    EXPECT_EQ(sim.setpoints.first(), "150");
    // The peer repeats the setpoint as it was sent, "150" and not "150.00".
    EXPECT_EQ(ask(Additel875::pollCommand(1)), QStringLiteral("150,1001\r\n"));

    // Overrides are keyed by the command without its line end and win over the setpoint just
    // taken.
    sim.overrides["TEMP:TARG?"] = "-INFINITY,1001";
    // value(0) gives a default reading if the parser returned no rows, so the test fails instead
    // of indexing an empty list.
    EXPECT_EQ(Additel875::readingsOfReply(1, ask(Additel875::pollCommand(1))).value(0).value,
              QStringLiteral("-1001.00"));
}

TEST_F(Additel875SimulatorTest, SplitsGoesSilentAndHangsUpWhenToldTo)
{
    sim.splitAt = 3;
    // The pause keeps the two parts from arriving as one read: first "25.", then the rest.
    sim.splitPauseMs = 300;
    EXPECT_EQ(ask(Additel875::pollCommand(1)), QStringLiteral("25.00,1001\r\n"));
    ASSERT_EQ(client->reads.size(), 2);
    EXPECT_EQ(client->reads[0], "25.");

    sim.splitAt = 0;
    sim.silent = true;
    client->clear();
    client->send(Additel875::pollCommand(2));
    client->settle();
    EXPECT_TRUE(client->received.isEmpty());
    // A silent peer still hears and records the request; only the answer is withheld.
    EXPECT_EQ(sim.requests.last(), "MEAS:CONT?");

    sim.silent = false;
    sim.closeAfterReplies = 1;
    EXPECT_EQ(ask(Additel875::pollCommand(2)), QStringLiteral("PV,24.98,1001\r\n"));
    // The reply must arrive whole before the peer closes, so the closing is awaited separately.
    EXPECT_TRUE(processEventsUntil([&] { return client->closedByPeer; }));
}

}
