// The Dravenor Advanced block's requests and the rows its replies fill, byte for byte.

#include "devices/blocks/dravenor_advanced_protocol.h"
#include "devices/common/codecs/modbus_tcp.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

namespace DravenorAdvanced {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RowValue; a failed list comparison then shows row and text.
void PrintTo(const RowValue& r, std::ostream* out)
{
    *out << "{" << r.row << ", " << r.value.toStdString() << "}";
}
}

namespace {

// The spaces only group the bytes for reading. fromHex skips characters that are not hex digits,
// so a mistyped frame comes out wrong without an error here.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A read reply of 8 registers: value A at bytes 9 to 12, B at 17 to 20.
QByteArray readReply(const char* a, const char* b, const char* unit = "01")
{
    // The header length 13h is 19: unit, function, byte count and 16 data bytes. Both a and b must
    // therefore be four bytes long.
    return hex("34 36 00 00 00 13") + hex(unit) + hex("03 10") + hex(a) + hex("00 00 00 00") + hex(b)
           + hex("00 00 00 00");
}

TEST(DravenorAdvancedTest, TheFourReadsRunInTurnToUnit1OrUnit255)
{
    // The channel reads start 8 registers apart and ask for 8 each, so they adjoin without
    // overlapping.
    const std::pair<int, const char*> reads[] = {
        {0, "34 36 00 00 00 06 01 03 84 00 00 08"},
        {1, "34 36 00 00 00 06 01 03 82 00 00 08"},
        {2, "34 36 00 00 00 06 01 03 82 08 00 08"},
        {3, "34 36 00 00 00 06 01 03 82 10 00 08"},
    };
    for (const auto& [step, frame] : reads)
        EXPECT_EQ(DravenorAdvanced::readRequest(step, false), hex(frame)) << step;
    EXPECT_EQ(DravenorAdvanced::readRequest(0, true), hex("34 36 00 00 00 06 FF 03 84 00 00 08"));
    int step = 0;
    QList<int> cycle;
    // Each result is fed back in, so the list starts with the step after 0, and the fourth call
    // shows the wrap from 3.
    for (int i = 0; i < 5; ++i)
        cycle << (step = DravenorAdvanced::nextPollStep(step));
    EXPECT_EQ(cycle, (QList<int>{1, 2, 3, 0, 1}));
}

TEST(DravenorAdvancedTest, TheSetpointIsASingleInTheWriteAnyLocale)
{
    // The length 0Bh counts the 11 bytes from the unit on. The value is the last four: 150.25 is
    // 1.173828125 times 2 to the 7th, which gives 43 16 40 00.
    EXPECT_EQ(DravenorAdvanced::setpointWrite(QStringLiteral("150.25"), false),
              hex("34 37 00 00 00 0B 01 10 84 04 00 02 04 43 16 40 00"));
    EXPECT_EQ(DravenorAdvanced::setpointWrite(QStringLiteral("150.25"), true),
              hex("34 37 00 00 00 0B FF 10 84 04 00 02 04 43 16 40 00"));
    {
        LocaleGuard comma(QLatin1Char(','));
        // Byte 13 is where the value starts, after the header, address, register count and byte
        // count.
        EXPECT_EQ(DravenorAdvanced::setpointWrite(QStringLiteral("150,25"), false)->mid(13), hex("43 16 40 00"));
        EXPECT_FALSE(DravenorAdvanced::setpointWrite(QStringLiteral("150.25"), false).has_value());
    }
    EXPECT_EQ(DravenorAdvanced::setpointWrite(QStringLiteral("-40"), false)->mid(13), hex("C2 20 00 00"));
    // No number, or one a single cannot hold: nothing to write.
    for (const char* text : {"", "abc", "25 C", "1e39", "-4e38"})
        EXPECT_FALSE(DravenorAdvanced::setpointWrite(QLatin1String(text), false).has_value()) << text;
}

TEST(DravenorAdvancedTest, AReadReplyFillsTheRowsOfItsStep)
{
    using RowValue = DravenorAdvanced::RowValue;
    const QByteArray reply = readReply("42 C8 00 00", "42 CA 00 00");
    // The check needs the request as well, since a reply is judged against what was asked.
    const ModbusTcp::Reply checked = ModbusTcp::checkReply(reply, DravenorAdvanced::readRequest(0, false));
    ASSERT_EQ(checked.verdict, ModbusTcp::Reply::Verdict::Accepted);
    // Step 0: Proc Var from 8400h, Setpoint from 8404h.
    EXPECT_EQ(DravenorAdvanced::rowsOfRead(0, checked.data), (QList<RowValue>{{2, "100.000"}, {1, "101.000"}}));
    // The channel steps take A only.
    EXPECT_EQ(DravenorAdvanced::rowsOfRead(1, checked.data), (QList<RowValue>{{3, "100.000"}}));
    // The same data serves for other steps because the step alone decides which rows are filled.
    EXPECT_EQ(DravenorAdvanced::rowsOfRead(3, checked.data), (QList<RowValue>{{5, "100.000"}}));
    EXPECT_EQ(DravenorAdvanced::rowsOfStep(0), (QList<int>{2, 1}));
    EXPECT_EQ(DravenorAdvanced::rowsOfStep(2), (QList<int>{4}));

    const DravenorAdvanced::ReadValues values = DravenorAdvanced::readValues(checked.data);
    EXPECT_EQ(values.a, 100.0f);
    EXPECT_EQ(values.b, 101.0f);

    LocaleGuard comma(QLatin1Char(','));
    // C1 C8 00 00 is -25 and 7F C0 00 00 is a NaN. The comma guard above applies until the test
    // ends.
    const QByteArray data = ModbusTcp::checkReply(readReply("C1 C8 00 00", "7F C0 00 00"),
                                                  DravenorAdvanced::readRequest(0, false)).data;
    // A value that is no number is the missing reading, not "NAN".
    EXPECT_EQ(DravenorAdvanced::rowsOfRead(0, data), (QList<RowValue>{{2, "-25,000"}, {1, "-1000"}}));
    // FF 80 00 00 is minus infinity, which also counts as missing.
    const QByteArray infinite = ModbusTcp::checkReply(readReply("FF 80 00 00", "00 00 00 00"),
                                                      DravenorAdvanced::readRequest(2, false)).data;
    EXPECT_EQ(DravenorAdvanced::rowsOfRead(2, infinite), (QList<RowValue>{{4, "-1000"}}));
}

}
