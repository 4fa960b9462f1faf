// Modbus/TCP frames byte for byte: the requests the network instruments send, replies
// cut from the byte stream by the length in their header, and the checks a reply must
// pass before it is a reading.

#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/modbus_tcp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

using ModbusTcp::readTransaction;
using ModbusTcp::writeTransaction;

TEST(ModbusTcpTest, RequestsAreTheWorkedFrames)
{
    using namespace ModbusTcp;
    EXPECT_EQ(readRequest(readTransaction, 1, 3, 0x8400, 8), hex("34 36 00 00 00 06 01 03 84 00 00 08"));
    EXPECT_EQ(readRequest(readTransaction, 255, 3, 0x8210, 8), hex("34 36 00 00 00 06 FF 03 82 10 00 08"));
    EXPECT_EQ(readRequest(readTransaction, 1, 3, 1208, 2), hex("34 36 00 00 00 06 01 03 04 B8 00 02"));
    EXPECT_EQ(readRequest(0x0102, 7, 4, 0x0000, 125), hex("01 02 00 00 00 06 07 04 00 00 00 7D"));
    const QByteArray write = writeRequest(writeTransaction, 1, 0x8404, ModbusRtu::floatBytes(150.25f));
    EXPECT_EQ(write, hex("34 37 00 00 00 0B 01 10 84 04 00 02 04 43 16 40 00"));
    EXPECT_EQ(write.size(), 17);
    EXPECT_EQ(writeRequest(writeTransaction, 255, 0x0010, hex("00 01 00 02 00 03")),
              hex("34 37 00 00 00 0D FF 10 00 10 00 03 06 00 01 00 02 00 03"));
    EXPECT_EQ(ModbusTcp::transactionOf(write), writeTransaction);
}

TEST(ModbusTcpTest, SinglesTravelHighByteFirstOrInTheRecorderOrder)
{
    using ModbusRtu::FloatOrder;
    const std::pair<const char*, float> values[] = {
        {"42 C8 00 00", 100.0f}, {"42 CA 00 00", 101.0f}, {"43 16 40 00", 150.25f}, {"C2 20 00 00", -40.0f}};
    for (const auto& [bytes, value] : values) {
        EXPECT_EQ(ModbusRtu::floatBytes(value), hex(bytes)) << bytes;
        EXPECT_EQ(ModbusRtu::floatFromBytes(hex(bytes)), value) << bytes;
    }
    // Upper half from the second register as sent, lower half from the first reversed.
    EXPECT_EQ(ModbusRtu::floatFromBytes(hex("00 00 42 C8"), FloatOrder::ReversedLowWordFirst), 100.0f);
    EXPECT_NEAR(ModbusRtu::floatFromBytes(hex("34 12 42 C8"), FloatOrder::ReversedLowWordFirst), 100.0356, 1e-4);
    EXPECT_TRUE(std::isinf(ModbusRtu::floatFromBytes(hex("00 00 7F 80"), FloatOrder::ReversedLowWordFirst)));
    const float recorded = ModbusRtu::floatFromBytes(hex("34 12 42 C8"), FloatOrder::ReversedLowWordFirst);
    EXPECT_EQ(ModbusRtu::floatBytes(recorded, FloatOrder::ReversedLowWordFirst), hex("34 12 42 C8"));
    EXPECT_EQ(ModbusRtu::floatBytes(recorded), hex("42 C8 12 34"));
}

TEST(ModbusTcpTest, AFrameIsAsLongAsItsHeaderSays)
{
    EXPECT_EQ(ModbusTcp::frameLength(hex("34 36 00 00 00")), 0);
    EXPECT_EQ(ModbusTcp::frameLength(hex("34 36 00 00 00 07")), 13);
    EXPECT_EQ(ModbusTcp::frameLength(hex("34 36 00 00 00 03 01 83")), 9);
    EXPECT_EQ(ModbusTcp::frameLength(hex("34 36 00 00 00 FE")), 260);
    // No frame starts with these: another protocol, or a length no frame can have.
    for (const char* header : {"34 36 00 01 00 07", "34 36 01 00 00 07", "34 36 00 00 00 01", "34 36 00 00 00 FF",
                               "34 36 00 00 01 00", "00 00 00 00 00 00"})
        EXPECT_EQ(ModbusTcp::frameLength(hex(header)), -1) << header;
}

TEST(ModbusTcpTest, RepliesAreCutFromTheStreamWhateverTheReadEventsHold)
{
    const QByteArray write = hex("34 37 00 00 00 06 01 10 84 04 00 02");
    const QByteArray read = hex("34 36 00 00 00 07 01 03 04 42 C8 00 00");

    // A reply in two parts: nothing until its last byte, then the whole of it.
    QByteArray buffer = read.left(5);
    EXPECT_TRUE(ModbusTcp::takeFrames(buffer).isEmpty());
    EXPECT_EQ(buffer, read.left(5));
    buffer += read.mid(5, 4);
    EXPECT_TRUE(ModbusTcp::takeFrames(buffer).isEmpty());
    buffer += read.mid(9);
    EXPECT_EQ(ModbusTcp::takeFrames(buffer), QList<QByteArray>{read});
    EXPECT_TRUE(buffer.isEmpty());

    // Two replies in one read event, and the start of a third kept for the next.
    buffer = write + read + read.left(3);
    EXPECT_EQ(ModbusTcp::takeFrames(buffer), (QList<QByteArray>{write, read}));
    EXPECT_EQ(buffer, read.left(3));

    // Noise leaves nothing to resynchronise on: it is dropped with what follows it.
    buffer = hex("0D 0A 41 42 43 44") + read;
    QByteArray dropped;
    EXPECT_TRUE(ModbusTcp::takeFrames(buffer, &dropped).isEmpty());
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(dropped, hex("0D 0A 41 42 43 44") + read);
    buffer = read + hex("FF FF FF FF FF FF FF");
    EXPECT_EQ(ModbusTcp::takeFrames(buffer), QList<QByteArray>{read});
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ModbusTcpTest, OnlyTheWholeSoundAnswerToTheRequestIsAReading)
{
    using Verdict = ModbusTcp::Reply::Verdict;
    const QByteArray read = ModbusTcp::readRequest(readTransaction, 1, 3, 0x8400, 2);
    const QByteArray write = ModbusTcp::writeRequest(writeTransaction, 1, 0x8404, ModbusRtu::floatBytes(150.25f));
    struct Case {
        const char* reply;
        QByteArray request;
        Verdict verdict;
    };
    const Case cases[] = {
        {"34 36 00 00 00 07 01 03 04 42 C8 00 00", read, Verdict::Accepted},
        {"34 37 00 00 00 06 01 10 84 04 00 02", write, Verdict::Accepted},
        {"34 36 00 00 00 03 01 83 02", read, Verdict::Exception},
        {"34 37 00 00 00 03 01 90 04", write, Verdict::Exception},
        {"34 36 00 01 00 07 01 03 04 42 C8 00 00", read, Verdict::Refused},   // protocol
        {"34 36 00 00 00 08 01 03 04 42 C8 00 00", read, Verdict::Refused},   // length field
        {"34 36 00 00 00 07 02 03 04 42 C8 00 00", read, Verdict::Refused},   // unit
        {"34 36 00 00 00 07 FF 03 04 42 C8 00 00", read, Verdict::Refused},   // unit
        {"34 36 00 00 00 07 01 04 04 42 C8 00 00", read, Verdict::Refused},   // function
        {"34 36 00 00 00 09 01 03 06 42 C8 00 00 00 00", read, Verdict::Refused},   // byte count
        {"34 36 00 00 00 05 01 03 02 42 C8", read, Verdict::Refused},         // too few registers
        {"34 36 00 00 00 07 01 03 06 42 C8 00 00", read, Verdict::Refused},   // count beyond the data
        {"34 36 00 00 00 04 01 83 02 00", read, Verdict::Refused},            // exception with more
        {"34 36 00 00 00 03 01 90 02", read, Verdict::Refused},               // another function's
        {"34 37 00 00 00 06 01 10 84 06 00 02", write, Verdict::Refused},     // another register
        {"34 37 00 00 00 06 01 10 84 04 00", write, Verdict::Refused},        // short
        {"34 36", read, Verdict::Refused},
        // The answer to the other request of the pair: passed to the request it answers.
        {"34 37 00 00 00 06 01 10 84 04 00 02", read, Verdict::NotTheAnswer},
        {"34 36 00 00 00 07 01 03 04 42 C8 00 00", write, Verdict::NotTheAnswer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModbusTcp::checkReply(hex(c.reply), c.request).verdict, c.verdict) << c.reply;

    const ModbusTcp::Reply accepted = ModbusTcp::checkReply(hex("34 36 00 00 00 07 01 03 04 42 C8 00 00"), read);
    EXPECT_EQ(accepted.data, hex("42 C8 00 00"));
    EXPECT_EQ(ModbusTcp::checkReply(hex("34 36 00 00 00 03 01 83 02"), read).exceptionCode, 2);
    const QByteArray asUnit255 = ModbusTcp::readRequest(readTransaction, 255, 3, 0x8400, 2);
    EXPECT_EQ(ModbusTcp::checkReply(hex("34 36 00 00 00 07 FF 03 04 42 C8 00 00"), asUnit255).verdict,
              Verdict::Accepted);
}

}
