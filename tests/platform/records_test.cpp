#include "platform/records.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

class RecordsTest : public ProgramTest {};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST_F(RecordsTest, WriterLaysOutFieldsByteForByte)
{
    RecordWriter w;
    w.int32(-2);
    w.real8(1.5);
    w.real4(-2.25f);
    w.boolean(true);
    w.boolean(false);
    w.shortString(QString::fromUtf8("°C"), 5);
    w.shortString("abcdef", 3); // truncated to the field
    w.shortString("", 2);
    w.zeros(2);
    w.bytes("xy");
    EXPECT_EQ(w.data(), hex("feffffff"
                            "000000000000f83f"
                            "000010c0"
                            "01"
                            "00"
                            "02b0430000 00"
                            "03616263"
                            "000000"
                            "0000"
                            "7879"));
    EXPECT_EQ(w.size(), w.data().size());
}

TEST_F(RecordsTest, ReaderReadsBackWhatTheWriterWrote)
{
    RecordWriter w;
    w.int32(std::numeric_limits<qint32>::min());
    w.int32(123456789);
    w.real8(-273.15);
    w.real4(25.5f);
    w.boolean(true);
    w.shortString(QString::fromUtf8("Bath °C"), 20);
    w.bytes("end");

    RecordReader r(w.data());
    EXPECT_EQ(r.int32(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(r.int32(), 123456789);
    EXPECT_EQ(r.real8(), -273.15);
    EXPECT_EQ(r.real4(), 25.5f);
    EXPECT_TRUE(r.boolean());
    EXPECT_EQ(r.shortString(20), QString::fromUtf8("Bath °C"));
    EXPECT_EQ(r.bytes(3), "end");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.position(), w.size());
}

TEST_F(RecordsTest, ReaderClampsALengthByteLargerThanTheField)
{
    RecordReader r(hex("09616263647a") + QByteArray(1, '\x02'));
    EXPECT_EQ(r.shortString(4), "abcd");
    EXPECT_EQ(r.position(), 5); // the field, not the length byte, decides how far it moves
    EXPECT_EQ(r.bytes(1), "z");
    EXPECT_TRUE(r.boolean()); // any nonzero byte
    EXPECT_TRUE(r.ok());
}

TEST_F(RecordsTest, AShortRecordIsReportedAndNeverReadPast)
{
    {
        RecordReader r(hex("010203"));
        EXPECT_EQ(r.int32(), 0);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.position(), 0);
        // The bytes are there, but the fields after a missing one are not trusted.
        EXPECT_FALSE(r.boolean());
        EXPECT_EQ(r.position(), 0);
    }
    {
        RecordReader r(hex("02414243"));
        EXPECT_EQ(r.shortString(5), ""); // length byte fits, the field does not
        EXPECT_FALSE(r.ok());
    }
    {
        RecordReader r(hex("0000000000000000"));
        EXPECT_EQ(r.real8(), 0.0);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.real4(), 0.0f);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.position(), 8);
    }
    {
        RecordReader r(hex("0102"));
        r.skip(3);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.bytes(1).isEmpty());
    }
}

TEST_F(RecordsTest, Windows1252CoversEveryByte)
{
    EXPECT_EQ(toWindows1252(QString::fromUtf8("25 °C")), hex("3235 20b0 43"));
    EXPECT_EQ(toWindows1252(QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ")),
              hex("80 82 83 84 85 86 87 88 89 8a 8b 8c 8e 91 92 93 94 95 96 97 98 99 9a 9b 9c 9e 9f"));
    EXPECT_EQ(toWindows1252(QString::fromUtf8("ÿé")), hex("ff e9"));
    // Outside the code page: one '?' per character, also for one beyond 16 bits.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("a日😀b")), "a??b");

    EXPECT_EQ(fromWindows1252(hex("b0 80 92 9f")), QString::fromUtf8("°€’Ÿ"));
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    EXPECT_EQ(toWindows1252(fromWindows1252(every)), every);
}
