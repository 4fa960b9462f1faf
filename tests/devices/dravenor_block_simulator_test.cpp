// The Dravenor block simulator answers the block windows' frames in the protocol the
// test sets, through the program's own serial port, and misbehaves when told to.

#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "sim/dravenor_block_simulator.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

using Protocol = DravenorBlockSimulator::Protocol;

QByteArray hex(const char* text)
{
    // The spaces are taken out first, so frames can be written as spaced byte pairs: "04 30"
    // becomes the two bytes 04h and 30h.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// EOT, the address 0011 in ASCII, the mnemonic SL and ENQ: a poll for the setpoint.
const QByteArray bisynchProbe = hex("04 30 30 31 31 53 4C 05");
// Unit 1, function 4, two registers from 8004h, then the CRC with its low byte first.
const QByteArray modbusProbe = hex("01 04 80 04 00 02 19 CA");

class DravenorBlockSimulatorTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        clearTestComMappings();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // working line.
        ASSERT_TRUE(sim.isOpen());
        // The name must be mapped before the port is opened by it, so that COM3 leads to the
        // simulator.
        mapComNameForTest("COM3", sim.devicePath());
        ASSERT_TRUE(port.open("COM3"));
        ASSERT_TRUE(port.configure({9600, 8, 'N', 1}));
    }
    void TearDown() override { clearTestComMappings(); }

    // What the block sends back for a request: everything once `length` bytes are in,
    // or whatever came within a short while when nothing is expected.
    QByteArray ask(const QByteArray& request, int length)
    {
        // Counted before the write, so the wait below is for this request's bytes and not for
        // those of earlier ones.
        const int before = int(sim.received().size());
        EXPECT_TRUE(port.write(request));
        EXPECT_TRUE(sim.waitForBytes(before + int(request.size())));
        QByteArray reply;
        // With a length of 0 the condition cannot hold, so the full 200 ms pass and any stray
        // bytes are gathered for the caller to compare.
        const bool complete = waitUntil(
            [&] {
                // Appended, as a reply may come in several pieces.
                reply += port.read(256);
                return reply.size() >= length && length > 0;
            },
            length > 0 ? 5000 : 200);
        EXPECT_EQ(complete, length > 0) << reply.toHex(' ').toStdString();
        return reply;
    }

    // Declared before the port, so the port is destroyed first. Tests that set no protocol rely on
    // the block starting out in EI-Bisynch.
    DravenorBlockSimulator sim;
    SerialPort port;
};

TEST_F(DravenorBlockSimulatorTest, EiBisynchServesTheControllerAndTheIndicatorAndTakesSetpoints)
{
    sim.setController(25, 23.5);
    sim.setIndicator(-40.25);
    // Ten bytes: STX, two for the mnemonic, five for "25.00", ETX and the check byte. "-40.25"
    // below is one longer, hence 11.
    EXPECT_EQ(ask(bisynchProbe, 10), EiBisynchInstrument::reply("SL", "25.00"));
    EXPECT_EQ(EiBisynch::replyTexts(ask(EiBisynch::poll("PV"), 10)).value, QStringLiteral("23.50"));
    EXPECT_EQ(EiBisynch::replyTexts(ask(EiBisynch::poll("PV", "0022"), 11)).value, QStringLiteral("-40.25"));
    // An address it does not have, and a Modbus frame, get nothing.
    EXPECT_EQ(ask(EiBisynch::poll("PV", "0033"), 0), QByteArray());
    EXPECT_EQ(ask(modbusProbe, 0), QByteArray());

    // Spelled out rather than built by the codec. The check byte is the XOR of everything after
    // STX up to and including ETX: 53h ^ 4Ch ^ 32h ^ 35h ^ 2Eh ^ 30h ^ 30h ^ 03h = 35h.
    EXPECT_EQ(ask(hex("04 30 30 31 31 02 53 4C 32 35 2E 30 30 03 35"), 1), QByteArray(1, EiBisynch::Ack));
    EXPECT_EQ(ask(EiBisynch::write("SL", "-150.0"), 1), QByteArray(1, EiBisynch::Ack));
    EXPECT_EQ(sim.bisynchSetpoint(), "-150.0");
    EXPECT_EQ(ask(EiBisynch::write("PV", "10.00"), 1), QByteArray(1, EiBisynch::Nak));
    // The refused write to PV is not recorded.
    EXPECT_EQ(sim.writes(), (QList<QByteArray>{"25.00", "-150.0"}));
    // The hand-written probe counts as a poll; the request to 0033 and the Modbus frame do not.
    EXPECT_EQ(sim.polls(), (QList<QByteArray>{"0011SL", "0011PV", "0022PV"}));
}

TEST_F(DravenorBlockSimulatorTest, EiBisynchFaults)
{
    sim.setWriteAnswer(DravenorBlockSimulator::WriteAnswer::Nak);
    EXPECT_EQ(ask(EiBisynch::write("SL", "30.00"), 1), QByteArray(1, EiBisynch::Nak));
    sim.setWriteAnswer(DravenorBlockSimulator::WriteAnswer::None);
    EXPECT_EQ(ask(EiBisynch::write("SL", "30.00"), 0), QByteArray());
    // The late ACK stands in front of the next poll's reply.
    sim.setWriteAnswer(DravenorBlockSimulator::WriteAnswer::LateAck);
    EXPECT_EQ(ask(EiBisynch::write("SL", "30.00"), 0), QByteArray());
    // 11 bytes are the owed ACK and the ten of the reply. The value is 30.00 although no write had
    // been acknowledged before this poll.
    EXPECT_EQ(ask(EiBisynch::poll("SL"), 11), EiBisynch::Ack + EiBisynchInstrument::reply("SL", "30.00"));

    sim.setBadCheck(true);
    const QByteArray bad = ask(EiBisynch::poll("PV"), 10);
    EXPECT_EQ(bad.chopped(1), EiBisynchInstrument::reply("PV", "23.50").chopped(1));
    // mid() drops STX and the check byte, leaving the 8 bytes from the mnemonic to ETX that the
    // check covers.
    EXPECT_NE(EiBisynch::bcc(bad.mid(1, bad.size() - 2)), bad.back());
    sim.setBadCheck(false);

    sim.setBisynchText("0011", "PV", "----");
    EXPECT_EQ(ask(EiBisynch::poll("PV"), 9), EiBisynchInstrument::reply("PV", "----"));
    sim.setReplySplit(4, 30);
    EXPECT_EQ(ask(EiBisynch::poll("SL"), 10), EiBisynchInstrument::reply("SL", "30.00"));
}

TEST_F(DravenorBlockSimulatorTest, ModbusServesBothUnitsAndTakesTheSetpointWrite)
{
    sim.setProtocol(Protocol::ModbusRtu);
    sim.setController(25, 23.5);
    sim.setIndicator(-40.25);
    // Nine bytes: unit, function, byte count, four of data and two of CRC. 41 C8 00 00 is 25.0 as
    // a single, high byte first.
    EXPECT_EQ(ask(modbusProbe, 9), ModbusRtu::withCrc(hex("01 04 04 41 C8 00 00")));
    const std::tuple<quint8, quint16, float> reads[] = {
        {1, 0x8004, 25.0f}, {1, 0x8002, 23.5f}, {2, 0x8002, -40.25f}};
    for (const auto& [unit, address, value] : reads) {
        const QByteArray request = ModbusRtu::readRegisters(unit, ModbusRtu::ReadInputRegisters, address, 2);
        const ModbusRtu::Reply reply = ModbusRtu::checkReply(ask(request, 9), request);
        ASSERT_EQ(reply.verdict, ModbusRtu::Reply::Verdict::Accepted) << int(unit);
        // Exact comparison works because 25, 23.5 and -40.25 have exact binary forms.
        EXPECT_EQ(ModbusRtu::floatFromBytes(reply.data), value) << int(unit);
    }
    // The EI-Bisynch probe gets nothing from a block that speaks Modbus.
    EXPECT_EQ(ask(bisynchProbe, 0), QByteArray());

    const QByteArray write = hex("01 10 80 04 00 02 04 41 C8 00 00 06 58");
    EXPECT_EQ(ModbusRtu::checkReply(ask(write, 8), write).verdict, ModbusRtu::Reply::Verdict::Accepted);
    // 37.5 differs from the 25 already held, so the check below proves that the write changed the
    // setpoint. left(6) leaves out the CRC.
    EXPECT_EQ(ask(ModbusRtu::writeRegisters(1, 0x8004, ModbusRtu::floatBytes(37.5f)), 8).left(6),
              hex("01 10 80 04 00 02"));
    EXPECT_EQ(sim.modbusSetpoint(), 37.5f);
    sim.setModbusRegister(1, 0x1000, 1234);
    const QByteArray serial = hex("01 03 10 00 00 01");
    EXPECT_EQ(ModbusRtu::checkReply(ask(ModbusRtu::withCrc(serial), 7), ModbusRtu::withCrc(serial)).data,
              ModbusRtu::registerBytes(1234));
    // The probe, three reads, two writes and the function 3 read make seven; the EI-Bisynch probe
    // is not counted as a frame.
    EXPECT_EQ(sim.modbusFrames().size(), 7);
}

TEST_F(DravenorBlockSimulatorTest, ModbusFaults)
{
    sim.setProtocol(Protocol::ModbusRtu);
    sim.setReadException(2);
    // An exception reply is the function with its top bit set, 04h becoming 84h, and the code:
    // five bytes with the CRC.
    EXPECT_EQ(ask(modbusProbe, 5), ModbusRtu::withCrc(hex("01 84 02")));
    sim.setReadException(std::nullopt);

    sim.setBadCheck(true);
    const QByteArray bad = ask(modbusProbe, 9);
    EXPECT_FALSE(ModbusRtu::crcMatches(bad));
    EXPECT_EQ(ModbusRtu::checkReply(bad, modbusProbe).verdict, ModbusRtu::Reply::Verdict::Refused);
    sim.setBadCheck(false);

    // A frame with a bad CRC is not answered; the next sound one is.
    QByteArray corrupt = modbusProbe;
    // Flipping the lowest bit turns the last CRC byte from CAh into CBh and leaves the rest of the
    // request sound.
    corrupt.back() = char(corrupt.back() ^ 1);
    EXPECT_EQ(ask(corrupt, 0), QByteArray());
    sim.setReplySplit(4, 30);
    EXPECT_EQ(ModbusRtu::checkReply(ask(modbusProbe, 9), modbusProbe).verdict, ModbusRtu::Reply::Verdict::Accepted);
}

TEST_F(DravenorBlockSimulatorTest, ABlockWithNoProtocolHearsBothProbesAndAnswersNeither)
{
    sim.setProtocol(Protocol::None);
    EXPECT_EQ(ask(bisynchProbe, 0), QByteArray());
    EXPECT_EQ(ask(modbusProbe, 0), QByteArray());
    // Silence alone could mean a dead line; the recorded bytes show that both probes reached the
    // block.
    EXPECT_EQ(sim.receivedText(), bisynchProbe + modbusProbe);
}

}
