/*
 * Pins down the Jofra block's line format byte by byte, then checks that the simulator speaks it.
 * A frame is an address, a command, optional data and a two-byte CRC, closed by a raw 04; inside
 * it 04 is sent as 1B FC and 1B as 1B E5. Received lines go the other way: parseFrame() undoes the
 * escapes and gives a verdict, and readings() takes values only from a complete poll answer. The
 * simulator test at the end sends the same frames through a port.
 */
#include "devices/blocks/jofra_protocol.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "locale_guard.h"
#include "sim/jofra_simulator.h"
#include "simulator_port.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace JofraProtocol;

namespace {

// The spaces between byte pairs are skipped by fromHex, so the tables can be written as they
// appear on the line.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

}

TEST(JofraProtocol, CrcIsCrc16Buypass)
{
    EXPECT_EQ(crc16("123456789"), 0xFEE8);
    // The CRC covers address, command and data before escaping and leaves out the closing 04. Its
    // result appears as AC 5D in the frame for 50 below.
    EXPECT_EQ(crc16(hex("00 04 42 48 00 00")), 0xAC5D);
}

TEST(JofraProtocol, FramesOnTheLine)
{
    // Escaping comes after the CRC: in the last case three bytes become six and the closing 04 is
    // added unescaped.
    const struct {
        QByteArray frame;
        QByteArray bytes;
    } cases[] = {
        {startFrame(), hex("00 01 80 05 04")},
        {pollFrame(), hex("00 03 00 0A 04")},
        {closeFrame(), hex("00 02 80 0F 04")},
        // Command 4 is always escaped; so is a value byte 04.
        {*setTemperatureFrame(50), hex("00 1B FC 42 48 00 00 AC 5D 04")},
        {*setTemperatureFrame(8.25), hex("00 1B FC 41 1B FC 00 00 15 AE 04")},
        {stuffed(hex("1B 04 1B")), hex("1B E5 1B FC 1B E5 04")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame.toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(unstuffedFrame(SetTemperature, *setTemperatureData(50)), hex("00 04 42 48 00 00 AC 5D"));
    // A setpoint no single can hold is not sent.
    EXPECT_FALSE(setTemperatureFrame(1e45));
    EXPECT_FALSE(setTemperatureFrame(std::numeric_limits<double>::quiet_NaN()));
}

TEST(JofraProtocol, TheSetpointIsRoundedToTwoDecimalsBeforeItBecomesASingle)
{
    EXPECT_EQ(setpointSingle(37.456), 37.46f);
    EXPECT_EQ(setpointSingle(-12.344), -12.34f);
    // Rounding must give the same number whatever decimal separator the locale uses.
    LocaleGuard comma(',');
    EXPECT_EQ(setpointSingle(37.456), 37.46f);
}

TEST(JofraProtocol, OnlyARawEotEndsAFrame)
{
    // Zero means that no frame is complete yet: the FC here stands for an escaped 04, not for the
    // end. In the next line the length of 7 includes the closing 04.
    EXPECT_EQ(frameLength(hex("00 03 41 1B FC")), 0);
    EXPECT_EQ(frameLength(hex("00 03 41 1B FC 00 04")), 7);
    EXPECT_EQ(frameLength({}), 0);
}

TEST(JofraProtocol, RepliesAreUnescapedAndCheckedByTheirCrc)
{
    const QByteArray readingsData = hex("42 48 00 00 42 16 00 00");   // 50 and 37.5
    QByteArray badCrc = frame(Poll, readingsData);
    // The byte before the closing 04 belongs to the CRC; flipping one bit spoils the check and
    // leaves the framing as it was.
    badCrc[badCrc.size() - 2] = char(badCrc.at(badCrc.size() - 2) ^ 0x01);
    QByteArray brokenEscape = frame(Poll, readingsData);
    // The pair goes in behind address and command. After 1B only FC and E5 have a meaning, so 33
    // makes the line unreadable before its CRC matters.
    brokenEscape.insert(2, hex("1B 33"));
    const struct {
        const char* name;
        QByteArray line;
        Frame::Verdict verdict;
        QByteArray data;
    } cases[] = {
        {"readings", frame(Poll, readingsData), Frame::Verdict::Accepted, readingsData},
        {"an escaped EOT in the data", frame(Poll, hex("41 04 00 00 42 16 00 00")), Frame::Verdict::Accepted,
         hex("41 04 00 00 42 16 00 00")},
        {"an escaped ESC in the data", frame(Poll, hex("1B 00 00 00 42 16 00 00")), Frame::Verdict::Accepted,
         hex("1B 00 00 00 42 16 00 00")},
        // A data ESC followed by a data FC: 1B E5 FC on the line. Read pair by pair the
        // FC would have joined the unescaped ESC into an EOT.
        {"ESC then FC in the data", frame(Poll, hex("1B FC 00 00 1B E5 00 00")), Frame::Verdict::Accepted,
         hex("1B FC 00 00 1B E5 00 00")},
        {"a bad CRC", badCrc, Frame::Verdict::BadCrc, {}},
        {"an escape that is neither", brokenEscape, Frame::Verdict::Unframed, {}},
        {"no EOT", frame(Poll, readingsData).chopped(1), Frame::Verdict::Unframed, {}},
        {"too short", hex("00 03 04"), Frame::Verdict::Unframed, {}},
        {"a raw EOT inside", hex("00 03 04 00 0A 04"), Frame::Verdict::Unframed, {}},
    };
    for (const auto& c : cases) {
        const Frame parsed = parseFrame(c.line);
        EXPECT_EQ(parsed.verdict, c.verdict) << c.name;
        // Refused frames must hand out no data, which is why their rows in the table leave it
        // empty.
        EXPECT_EQ(parsed.data.toHex(' '), c.data.toHex(' ')) << c.name;
    }
}

TEST(JofraProtocol, OnlyCommandThreeFramesCarryTheReadings)
{
    // The setpoint comes first, then the block temperature: 42 48 00 00 is 50 and 42 16 00 00 is
    // 37.5.
    const auto values = readings(parseFrame(frame(Poll, hex("42 48 00 00 42 16 00 00"))));
    ASSERT_TRUE(values);
    EXPECT_EQ(valueText(values->setpoint), "50.00");
    EXPECT_EQ(valueText(values->block), "37.50");
    {
        LocaleGuard comma(',');
        EXPECT_EQ(valueText(values->block), "37,50");
    }
    EXPECT_FALSE(readings(parseFrame(frame(Start))));
    EXPECT_FALSE(readings(parseFrame(frame(SetTemperature))));
    // The data is the same eight bytes as in the accepted poll frame; the command alone rules it
    // out.
    EXPECT_FALSE(readings(parseFrame(frame(SingleValue, hex("42 48 00 00 42 16 00 00")))));
    EXPECT_FALSE(readings(parseFrame(frame(Poll, hex("42 48 00 00")))));   // one value short

    const Frame single = parseFrame(frame(SingleValue, hex("42 48 00 00")));
    EXPECT_EQ(single.command, SingleValue);
    EXPECT_EQ(ModbusRtu::floatAt(single.data, 0), 50.0f);
    // The four data bytes end at offset 3, so a read at offset 4 gives an empty result.
    EXPECT_FALSE(ModbusRtu::floatAt(single.data, 4));
}

TEST(JofraProtocol, AValueThatIsNoFiniteNumberShowsAsMinus1000)
{
    EXPECT_EQ(valueText(std::numeric_limits<float>::quiet_NaN()), "-1000");
    EXPECT_EQ(valueText(std::numeric_limits<float>::infinity()), "-1000");
}

class JofraSimulatorTest : public ProgramTest {};

TEST_F(JofraSimulatorTest, AnswersPollsWithItsTwoValuesAndTakesSetpoints)
{
    JofraSimulator sim(37.5, 50);
    SimulatorPort port(sim);
    ASSERT_TRUE(port.opened());

    // Unless acknowledgements are turned on, the simulator acts on start and set frames without
    // answering.
    EXPECT_EQ(port.ask(startFrame()), "");
    const auto values = readings(parseFrame(port.ask(pollFrame())));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->setpoint, 50.0f);
    EXPECT_EQ(values->block, 37.5f);

    EXPECT_EQ(port.ask(*setTemperatureFrame(8.25)), "");   // stuffed on the line
    EXPECT_EQ(sim.setpoint(), 8.25);

    sim.setAcknowledges(true);
    EXPECT_EQ(parseFrame(port.ask(*setTemperatureFrame(60))).command, SetTemperature);
    EXPECT_EQ(parseFrame(port.ask(startFrame())).command, Start);
    // The close frame gets no answer even with acknowledgements on.
    EXPECT_EQ(port.ask(closeFrame()), "");

    sim.setCorruptCrc(true);
    EXPECT_EQ(parseFrame(port.ask(pollFrame())).verdict, Frame::Verdict::BadCrc);

    QByteArray badRequest = pollFrame();
    // Byte 2 is the first CRC byte of the poll frame, 00 before the change, so the request no
    // longer passes its check and is counted as refused.
    badRequest[2] = char(0x0B);
    EXPECT_EQ(port.ask(badRequest), "");
    EXPECT_EQ(sim.refused(), 1);
}
