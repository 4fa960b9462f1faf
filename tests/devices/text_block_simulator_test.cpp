/*
 * Checks the simulator byte for byte against the protocol code the windows use. Requests come from
 * the protocol functions and constants, while the expected replies are written out as literals, so
 * a change in either side's format shows up as a mismatch. One test runs a table of models through
 * the same sequence: queries, a setpoint command with acknowledging off, then the same command
 * with it on. The other covers number formats and input that only some models have.
 */
#include "devices/blocks/asl_b_protocol.h"
#include "devices/blocks/druck_dbc_protocol.h"
#include "devices/blocks/selbryn_protocol.h"
#include "devices/blocks/techne_block_protocol.h"
#include "devices/blocks/wika_ctd9300_protocol.h"
#include "sim/text_block_simulator.h"
#include "simulator_port.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

// Each model's simulator answers the queries its window sends, takes the window's
// setpoint commands, and acknowledges them only when asked to.
namespace {

using Model = TextBlockSimulator::Model;

struct Exchange {
    QByteArray request;
    QByteArray reply;
};

// The queries go to one simulator in list order, and that order counts: the WIKA entry sends the
// same poll frame twice and expects the setpoint first, then the temperature.
struct ModelCase {
    const char* name;
    Model model;
    QList<Exchange> queries;        // temperature 25.123, setpoint 150
    QByteArray setpointCommand;     // sets 37.5
    QByteArray acknowledgement;     // the answer to it when acknowledging
};

// Built on the first call, from inside a running test, so the table does not depend on the order
// in which constants of other source files are initialised.
const QList<ModelCase>& modelCases()
{
    static const QList<ModelCase> cases = {
        {"Selbryn",
         Model::Selbryn,
         {{SelbrynProtocol::query(true), "GT =  25.123  \r\n"}, {SelbrynProtocol::query(false), "PG  150.000 \r\n"}},
         SelbrynProtocol::frame(*SelbrynProtocol::setpointCommand("37.5")),
         "OK\r\n"},
        {"ASL B-series",
         Model::AslB,
         {{AslBProtocol::setpointQuery, "L01S:15001" "0*\r\n"}, {AslBProtocol::measureQuery, "L01M:02511" "0*\r\n"}},
         *AslBProtocol::setpointCommand(37.5),
         "L01S#03751*"},
        {"Techne",
         Model::Techne,
         {{TechneBlockProtocol::temperatureQuery, "TB25.12\r\n"}},
         TechneBlockProtocol::command(1, "37.5", false).bytes,
         "o+0037.50\r\n"},
        {"Druck DBC",
         Model::DruckDbc,
         {{DruckDbcProtocol::query(0), "*00SN=1234567\n\r"},
          {DruckDbcProtocol::query(1), "*00OP=150.00\n\r"},
          {DruckDbcProtocol::query(2), "*00OR=25.12\n\r"}},
         *DruckDbcProtocol::setpointCommand("37.5"),
         "*00OP=37.5\n\r"},
        {"WIKA CTD9300",
         Model::WikaCtd9300,
         {{WikaCtd9300Protocol::remoteFrame(), "\x02O1\x03"},
          {WikaCtd9300Protocol::pollFrame(), "\x02s150.00\x03"},
          {WikaCtd9300Protocol::pollFrame(), "\x02mB 25.12\x03"}},
         *WikaCtd9300Protocol::setpointFrame("37.5"),
         "\x02S37.50\x03"},
    };
    return cases;
}

class TextBlockSimulatorTest : public ProgramTest {};

TEST_F(TextBlockSimulatorTest, EachModelAnswersItsQueriesAndTakesItsSetpointCommand)
{
    for (const ModelCase& c : modelCases()) {
        SCOPED_TRACE(c.name);
        TextBlockSimulator sim(c.model, 25.123, 150);
        SimulatorPort port(sim);
        ASSERT_TRUE(port.opened());
        for (const Exchange& exchange : c.queries)
            EXPECT_EQ(port.ask(exchange.request), exchange.reply);

        // Techne sends the command back even with acknowledging off; the other models must stay
        // silent.
        const QByteArray echo = c.model == Model::Techne ? c.acknowledgement : QByteArray();
        EXPECT_EQ(port.ask(c.setpointCommand), echo);
        // The simulator began at 150, so the command takes effect whether or not it is
        // acknowledged.
        EXPECT_EQ(sim.setpoint(), 37.5);

        sim.setAcknowledges(true);
        EXPECT_EQ(port.ask(c.setpointCommand), c.acknowledgement);
    }
}

TEST_F(TextBlockSimulatorTest, ModelDetails)
{
    {
        TextBlockSimulator asl(Model::AslB, -12.5, 1500);
        SimulatorPort port(asl);
        // Zero and below carry the codes 5 to 8; from 999.95 on no decimal is sent.
        EXPECT_EQ(port.ask(AslBProtocol::measureQuery), "L01M:01256" "0*\r\n");
        // The last digit before the final 0 places the decimal: 1500 goes out as 1500 and 0,
        // whereas 150 in the table above goes out as 1500 and 1.
        EXPECT_EQ(port.ask(AslBProtocol::setpointQuery), "L01S:15000" "0*\r\n");
        EXPECT_EQ(port.ask(*AslBProtocol::setpointCommand(-12.5)), "");
        EXPECT_EQ(asl.setpoint(), -12.5);
        // Confirming is a request of its own, and it too gets an answer only once acknowledging is
        // on.
        EXPECT_EQ(port.ask(AslBProtocol::confirmSetpoint), "");
        asl.setAcknowledges(true);
        EXPECT_EQ(port.ask(AslBProtocol::confirmSetpoint), "L01SI*");
    }
    {
        TextBlockSimulator techne(Model::Techne);
        SimulatorPort port(techne);
        // An H-Block's setpoint letter, sent byte by byte as the window sends it.
        EXPECT_EQ(port.ask(TechneBlockProtocol::command(1, "-5", true).bytes), "S-0005.00\r\n");
        EXPECT_EQ(techne.setpoint(), -5);
    }
    {
        // A setpoint with a decimal comma is no number to the instrument.
        TextBlockSimulator wika(Model::WikaCtd9300, 20, 30);
        SimulatorPort port(wika);
        EXPECT_EQ(port.ask("\x02S25,00\x03"), "");
        // Acknowledging is off here, so an empty reply would also follow an accepted command; only
        // the unchanged 30 shows that 25,00 was refused.
        EXPECT_EQ(wika.setpoint(), 30);
        // A loose byte before a frame is heard alone.
        EXPECT_EQ(port.ask("x" + WikaCtd9300Protocol::pollFrame(), 2), "\x02s30.00\x03");
    }
}

}
