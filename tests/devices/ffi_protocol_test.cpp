/*
 * Checks the request frames and reply parsing of FfiProtocol against fixed bytes, then through a
 * Modbus RTU simulator that serves several slave addresses. The first two tests are tables of
 * direct calls. The third sends frames from readRequest through a port and hands each answer to
 * parseReply with that same request, because a read reply carries no register number and can only
 * be judged against what was asked. Its last check counts the frames of the whole test, so an
 * added or removed request changes that number.
 */
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/readouts/ffi_protocol.h"
#include "sim/modbus_rtu_simulator.h"
#include "simulator_port.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace FfiProtocol;

namespace {

// fromHex skips the spaces, so "01 04" gives the two bytes 0x01 and 0x04.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

}

TEST(FfiProtocol, RequestFrames)
{
    // FFi2 temperatures sit at 0x50 for step 1 and 0x52 for step 2, pressures at 0x26 and 0x28,
    // while its test box is read at 0x8002 in both rows. The FFi3 pressure row uses 0x52, a
    // temperature register on the FFi2. Rows with literal CRC bytes also pin the checksum; those
    // built by withCrc pin the rest of the frame.
    const struct {
        Model model;
        quint8 address;
        int step;
        Quantity quantity;
        bool testBox;
        QByteArray bytes;
    } cases[] = {
        {Model::FFi2, 1, 1, Quantity::Temperature, false, hex("01 04 00 50 00 02 71 DA")},
        {Model::FFi2, 1, 2, Quantity::Temperature, false, hex("01 04 00 52 00 02 D0 1A")},
        {Model::FFi2, 1, 1, Quantity::Pressure, false, hex("01 04 00 26 00 02 90 00")},
        {Model::FFi2, 1, 2, Quantity::Pressure, false, hex("01 04 00 28 00 02 F1 C3")},
        {Model::FFi2, 1, 2, Quantity::Pressure, true, hex("01 04 80 02 00 02 F9 CB")},
        {Model::FFi2, 3, 1, Quantity::Temperature, true, ModbusRtu::withCrc(hex("03 04 80 02 00 02"))},
        {Model::FFi2, 20, 2, Quantity::Temperature, false, ModbusRtu::withCrc(hex("14 04 00 52 00 02"))},
        {Model::FFi3, 3, 1, Quantity::Temperature, false, ModbusRtu::withCrc(hex("03 04 00 50 00 02"))},
        {Model::FFi3, 3, 2, Quantity::Pressure, false, ModbusRtu::withCrc(hex("03 04 00 52 00 02"))},
        // The FFi3's test box asks slave 1 for register 2, whatever the address.
        {Model::FFi3, 3, 2, Quantity::Temperature, true, hex("01 04 00 02 00 02 D0 0B")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readRequest(c.model, c.address, c.step, c.quantity, c.testBox).toHex(' '), c.bytes.toHex(' '))
            << int(c.model) << " " << int(c.address) << " " << c.step;
    // 25.5 is 0x41CC0000 as a float, sent high word first as four data bytes for the two registers
    // from 0x8004.
    EXPECT_EQ(setpointWrite(25.5f).toHex(' '), hex("01 10 80 04 00 02 04 41 CC 00 00 47 99").toHex(' '));
}

TEST(FfiProtocol, RepliesAreCheckedAgainstTheirRequest)
{
    const QByteArray temperature = readRequest(Model::FFi2, 1, 1, Quantity::Temperature, false);
    const QByteArray pressure = readRequest(Model::FFi2, 1, 1, Quantity::Pressure, false);
    // The quantity decides how the four data bytes are read: 0x42C80000 is the float 100,
    // 0x0000012C the integer 300 and 0xFFFFFFFE the signed integer -2. An exception sets the top
    // bit of the function code, turning 0x04 into 0x84. An intact frame from slave 2 is
    // NotTheAnswer, whereas a bad CRC or byte count is Refused.
    const struct {
        const char* name;
        QByteArray reply;
        QByteArray request;
        Quantity quantity;
        Reading::Verdict verdict;
        double value;
    } cases[] = {
        {"a float", hex("01 04 04 42 C8 00 00 6E 02"), temperature, Quantity::Temperature, Reading::Verdict::Accepted,
         100},
        {"a pressure", ModbusRtu::withCrc(hex("01 04 04 00 00 01 2C")), pressure, Quantity::Pressure,
         Reading::Verdict::Accepted, 300},
        {"a negative pressure", ModbusRtu::withCrc(hex("01 04 04 FF FF FF FE")), pressure, Quantity::Pressure,
         Reading::Verdict::Accepted, -2},
        {"an exception", hex("01 84 02 C2 C1"), temperature, Quantity::Temperature, Reading::Verdict::Exception, 0},
        {"a bad CRC", hex("01 04 04 42 C8 00 00 6E 03"), temperature, Quantity::Temperature,
         Reading::Verdict::Refused, 0},
        {"a short byte count", ModbusRtu::withCrc(hex("01 04 02 42 C8")), temperature, Quantity::Temperature,
         Reading::Verdict::Refused, 0},
        {"another slave's reply", ModbusRtu::withCrc(hex("02 04 04 42 C8 00 00")), temperature,
         Quantity::Temperature, Reading::Verdict::NotTheAnswer, 0},
        {"another slave's exception", ModbusRtu::withCrc(hex("02 84 02")), temperature, Quantity::Temperature,
         Reading::Verdict::NotTheAnswer, 0},
    };
    for (const auto& c : cases) {
        const Reading reading = parseReply(c.reply, c.request, c.quantity);
        EXPECT_EQ(reading.verdict, c.verdict) << c.name;
        EXPECT_EQ(reading.value, c.value) << c.name;
    }
}

class MultiAddressRtuSimulatorTest : public ProgramTest {};

TEST_F(MultiAddressRtuSimulatorTest, ServesEachAddressFromItsOwnRegisters)
{
    ModbusRtuSimulator sim;
    for (quint8 address = 1; address <= highestAddress; ++address) {
        // Registers 80 and 38 are 0x50 and 0x26, the step 1 addresses of an FFi2. The values
        // depend on the address, so an answer from the wrong slave shows: slave 20 holds 40.0 and
        // -2000.
        sim.setFloat(address, 80, 20.0f + address);
        sim.setInt32(address, 38, -100 * address);
    }
    sim.setSlaveSilent(3, true);
    sim.setReadException(5, 0x02);
    SimulatorPort port(sim);
    ASSERT_TRUE(port.opened());

    const auto read = [&](quint8 address, Quantity quantity) {
        const QByteArray request = readRequest(Model::FFi2, address, 1, quantity, false);
        return parseReply(port.ask(request), request, quantity);
    };
    for (quint8 address : {1, 2, 4, 20}) {
        const Reading reading = read(address, Quantity::Temperature);
        EXPECT_EQ(reading.verdict, Reading::Verdict::Accepted) << int(address);
        EXPECT_EQ(reading.value, 20.0 + address) << int(address);
        EXPECT_EQ(read(address, Quantity::Pressure).value, -100 * address) << int(address);
    }
    // Silence is an empty reply, so the raw bytes are compared here instead of a verdict.
    EXPECT_EQ(port.ask(readRequest(Model::FFi2, 3, 1, Quantity::Temperature, false)), "");
    EXPECT_EQ(read(5, Quantity::Temperature).verdict, Reading::Verdict::Exception);
    EXPECT_EQ(port.ask(readRequest(Model::FFi2, 21, 1, Quantity::Temperature, false)), "");
    // A register it does not have is an exception too.
    EXPECT_EQ(read(6, Quantity::Pressure).verdict, Reading::Verdict::Accepted);
    // Step 2 asks for register 82, but the float stored at 80 fills only 80 and 81.
    const QByteArray second = readRequest(Model::FFi2, 6, 2, Quantity::Temperature, false);
    EXPECT_EQ(parseReply(port.ask(second), second, Quantity::Temperature).verdict, Reading::Verdict::Exception);

    sim.setSlaveSilent(3, false);
    EXPECT_EQ(read(3, Quantity::Temperature).value, 23.0);

    // The setpoint write goes to slave 1 alone.
    EXPECT_EQ(port.ask(setpointWrite(25.5f)), ModbusRtu::withCrc(hex("01 10 80 04 00 02")));
    EXPECT_EQ(sim.floatValue(0x8004), 25.5f);
    // Unanswered requests count too: eight from the loop, six more reads and the setpoint write.
    EXPECT_EQ(sim.frames().size(), 15);
}
