/*
 * Checks how HART frames are built, measured and decoded, then runs the same functions against a
 * simulated device on a port. The first tests are pure byte work: hand-built replies go through
 * the parsers, which yield a verdict, an identity or a reading. The last test follows the order a
 * real exchange needs, asking for the identity first because its address and preamble count go
 * into every later command frame. It then makes the simulator refuse frames or spoil its replies,
 * with settings that stay on from one step to the next.
 */
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/readouts/hart_protocol.h"
#include "sim/hart_simulator.h"
#include "simulator_port.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace HartProtocol;

namespace {

QByteArray hex(const char* text)
{
    // The spaces in the literals are only for reading, since fromHex skips characters that are not
    // hex digits.
    return QByteArray::fromHex(text);
}

// Pieced together from the identity data used below: its second and third bytes, 26 05, then its
// last three, 01 02 03. Change one and the other must follow.
const QByteArray deviceAddress = hex("26 05 01 02 03");

// A device's reply: preambles, delimiter, address, command, byte count, status 00 00,
// data, parity and the optional bytes after it.
QByteArray reply(int preambles, const QByteArray& address, quint8 command, const QByteArray& data,
                 const QByteArray& after = {})
{
    // The body is kept apart from the preambles because the parity covers only the delimiter
    // through the last data byte. The byte count includes the two status bytes, so five data bytes
    // give a count of 7 and, with a long address, a body and parity of 16 bytes.
    QByteArray body;
    body.append(char(address.size() == 5 ? LongResponse : ShortResponse)).append(address);
    body.append(char(command)).append(char(data.size() + 2)).append(2, '\0').append(data);
    return QByteArray(preambles, char(0xFF)) + body + char(parity(body)) + after;
}

QByteArray primaryVariableData(quint8 unit, float value)
{
    return char(unit) + ModbusRtu::floatBytes(value);
}

}

TEST(HartProtocol, CommandZeroAndLongFrames)
{
    // With no address known yet, this frame carries a one-byte address. Its last byte is the XOR
    // of those before it, preambles left out: 02 ^ 80 = 82.
    EXPECT_EQ(commandZeroFrame().toHex(' '), (QByteArray(15, char(0xFF)) + hex("02 80 00 00 82")).toHex(' '));
    EXPECT_EQ(longFrame(7, deviceAddress, ReadPrimaryVariable).toHex(' '),
              (QByteArray(7, char(0xFF)) + hex("82 26 05 01 02 03 01 00 A0")).toHex(' '));
    EXPECT_EQ(longFrame(5, QByteArray(5, '\0'), ReadLoopCurrent).toHex(' '),
              (QByteArray(5, char(0xFF)) + hex("82 00 00 00 00 00 02 00 80")).toHex(' '));
}

TEST(HartProtocol, TheIdentityGivesTheLongAddressAndThePreambleCount)
{
    // The fourth byte, 07, is the preamble count expected back. It differs from the 5 preambles of
    // the reply itself, so the two cannot be confused.
    const QByteArray identityData = hex("FE 26 05 07 05 01 01 01 00 01 02 03");
    const auto identity = parseIdentity(reply(5, hex("80"), ReadIdentity, identityData));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->address.toHex(' '), deviceAddress.toHex(' '));
    EXPECT_EQ(identity->preambles, 7);

    QByteArray badParity = reply(5, hex("80"), ReadIdentity, identityData);
    badParity.back() = char(badParity.back() ^ 1);
    EXPECT_FALSE(parseIdentity(badParity));
    // The parity is sound here, so the refusal comes from the data: first a leading byte other
    // than FE, then data cut off before the last three address bytes.
    EXPECT_FALSE(parseIdentity(reply(5, hex("80"), ReadIdentity, hex("00 26 05 07 05 01 01 01 00 01 02 03"))));
    EXPECT_FALSE(parseIdentity(reply(5, hex("80"), ReadIdentity, hex("FE 26 05 07"))));
    EXPECT_FALSE(parseIdentity({}));
}

TEST(HartProtocol, RepliesAreCheckedByParityByteCountAndCommand)
{
    const QByteArray pv = primaryVariableData(32, 25.0f);
    // 5 preambles and 16 bytes make 21, just over the 20-byte minimum. The same frame with 2
    // preambles has 18 and is too short.
    const QByteArray sound = reply(5, deviceAddress, ReadPrimaryVariable, pv);
    QByteArray badParity = sound;
    badParity.back() = char(badParity.back() ^ 0x40);
    QByteArray countTooLarge = sound;
    // Index 12 is the byte count: 5 preambles, then a delimiter, five address bytes and the
    // command. A count of 20 would need 34 bytes where only 21 exist.
    countTooLarge[5 + 7] = char(20);
    const struct {
        const char* name;
        QByteArray bytes;
        quint8 command;
        Frame::Verdict verdict;
    } cases[] = {
        {"sound", sound, ReadPrimaryVariable, Frame::Verdict::Accepted},
        {"a byte after the parity", sound + hex("00"), ReadPrimaryVariable, Frame::Verdict::Accepted},
        {"more preambles", reply(20, deviceAddress, ReadPrimaryVariable, pv), ReadPrimaryVariable,
         Frame::Verdict::Accepted},
        {"a bad parity", badParity, ReadPrimaryVariable, Frame::Verdict::BadParity},
        // Sound, but fewer than 20 bytes in all.
        {"two preambles", reply(2, deviceAddress, ReadPrimaryVariable, pv), ReadPrimaryVariable,
         Frame::Verdict::TooShort},
        {"a byte count past the end", countTooLarge, ReadPrimaryVariable, Frame::Verdict::TooShort},
        {"no unit and value", reply(10, deviceAddress, ReadPrimaryVariable, hex("20 41")), ReadPrimaryVariable,
         Frame::Verdict::BadByteCount},
        {"the other command", reply(5, deviceAddress, ReadLoopCurrent, pv + pv), ReadPrimaryVariable,
         Frame::Verdict::OtherCommand},
        {"no delimiter", QByteArray(5, char(0xFF)) + hex("02") + sound.mid(6), ReadPrimaryVariable,
         Frame::Verdict::NoFrame},
        {"preambles only", QByteArray(25, char(0xFF)), ReadPrimaryVariable, Frame::Verdict::TooShort},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseReply(c.bytes, c.command).verdict, c.verdict) << c.name;
}

TEST(HartProtocol, AReplyEndsAtItsParityByteOnceItsByteCountHasCome)
{
    // The byte count is at index 12, so 11 bytes give no length yet, while 13 are enough to
    // announce all 21.
    const QByteArray pv = reply(5, deviceAddress, ReadPrimaryVariable, primaryVariableData(32, 25.0f));
    const QByteArray identity = reply(7, hex("80"), ReadIdentity, hex("FE 26 05 07 05 01 01 01 00 01 02 03"));
    const struct {
        const char* name;
        QByteArray sofar;
        // Size of the whole reply counted from its first preamble, or 0 while too little has come
        // to tell.
        int length;
    } cases[] = {
        {"nothing", {}, 0},
        {"preambles only", QByteArray(9, char(0xFF)), 0},
        {"up to the command", pv.left(11), 0},
        {"up to the byte count", pv.left(13), int(pv.size())},
        {"whole", pv, int(pv.size())},
        {"a byte after the parity", pv + hex("00"), int(pv.size())},
        {"a short frame", identity, int(identity.size())},
        // A byte that starts no response ends the reply, to be refused.
        {"noise", QByteArray(3, char(0xFF)) + hex("13 37"), 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyLength(c.sofar), c.length) << c.name;
}

TEST(HartProtocol, ThePrimaryVariableAndItsUnitComeFromTheDataNotTheEnd)
{
    // Bytes after the parity must not shift the value, as they would if it were read back from the
    // end of the reply.
    for (const QByteArray& after : {QByteArray(), hex("00"), hex("00 00 00")}) {
        const Frame frame = parseReply(reply(5, deviceAddress, ReadPrimaryVariable, primaryVariableData(237, 1.5f), after),
                                       ReadPrimaryVariable);
        const auto pv = primaryVariable(frame);
        ASSERT_TRUE(pv) << after.size();
        EXPECT_EQ(pv->unitCode, 237);
        EXPECT_EQ(pv->value, 1.5f);
        // Each decoder gives nothing for a frame of the other command, so a reading cannot land in
        // the wrong quantity.
        EXPECT_FALSE(loopCurrent(frame));
    }
    const Frame current = parseReply(reply(5, deviceAddress, ReadLoopCurrent,
                                           ModbusRtu::floatBytes(12.0f) + ModbusRtu::floatBytes(50.0f)),
                                     ReadLoopCurrent);
    // The reply carries two floats and the current is the first. 12 and 50 are exact in a float,
    // so plain equality holds.
    EXPECT_EQ(loopCurrent(current), 12.0f);
    EXPECT_FALSE(primaryVariable(current));
}

TEST(HartProtocol, UnitCodes)
{
    // Codes without a name, here 45 and 0, come back as their decimal number.
    const struct {
        int code;
        QString text;
    } cases[] = {
        {6, "psi"}, {7, "bar"}, {8, "mbar"}, {10, "kg/cm\u00B2"}, {12, "kPa"}, {237, "MPa"},
        {32, "\u00B0C"}, {33, "\u00B0F"}, {34, "R"}, {35, "K"}, {45, "45"}, {0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unitText(c.code), c.text) << c.code;
}

class HartSimulatorTest : public ProgramTest {};

TEST_F(HartSimulatorTest, AnswersTheFramesOfItsOwnAddressWithEnoughPreamblesAndASoundParity)
{
    HartSimulator sim;
    // The 7 is both the count reported in the identity and the fewest preambles the simulator
    // accepts in the long frames below.
    sim.setIdentity({0x26, 0x05, hex("01 02 03"), 7});
    sim.setPrimaryVariable(25.0f, 32);
    sim.setLoopCurrent(12.0f);
    SimulatorPort port(sim);
    ASSERT_TRUE(port.opened());

    const auto identity = parseIdentity(port.ask(commandZeroFrame()));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->preambles, 7);
    EXPECT_EQ(identity->address.toHex(' '), deviceAddress.toHex(' '));

    const auto pv = primaryVariable(parseReply(port.ask(longFrame(7, identity->address, 1)), 1));
    ASSERT_TRUE(pv);
    EXPECT_EQ(pv->value, 25.0f);
    EXPECT_EQ(unitText(pv->unitCode), "\u00B0C");
    EXPECT_EQ(loopCurrent(parseReply(port.ask(longFrame(7, identity->address, 2)), 2)), 12.0f);

    // Refused: too few preambles, another address, a bad parity.
    EXPECT_EQ(port.ask(longFrame(5, identity->address, 1)), "");
    EXPECT_EQ(port.ask(longFrame(7, QByteArray(5, '\0'), 1)), "");
    QByteArray badParity = longFrame(7, identity->address, 1);
    badParity.back() = char(badParity.back() ^ 1);
    EXPECT_EQ(port.ask(badParity), "");
    EXPECT_EQ(sim.refused(), 3);
    // Refused frames still have their preambles recorded, the last three entries here, but their
    // commands are left out of the list below.
    EXPECT_EQ(sim.preambleCounts(), (QList<int>{15, 7, 7, 5, 7, 7}));
    EXPECT_EQ(sim.commands(), (QList<int>{0, 1, 2}));

    sim.setTrailingByte(true);
    const QByteArray withByte = port.ask(longFrame(7, identity->address, 1));
    // 5 preambles, the 16-byte frame and the extra byte.
    EXPECT_EQ(withByte.size(), 5 + 16 + 1);
    EXPECT_EQ(primaryVariable(parseReply(withByte, 1))->value, 25.0f);

    sim.setCorruptParity(true);
    EXPECT_EQ(parseReply(port.ask(longFrame(7, identity->address, 1)), 1).verdict, Frame::Verdict::BadParity);
    sim.setCorruptParity(false);
    // The trailing byte is still on, so the reply has 2 + 16 + 1 = 19 bytes, one below the
    // minimum. Parity is restored first so that only the length is at fault.
    sim.setReplyPreambles(2);
    EXPECT_EQ(parseReply(port.ask(longFrame(7, identity->address, 1)), 1).verdict, Frame::Verdict::TooShort);
}
