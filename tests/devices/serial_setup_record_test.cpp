// The setup file of the generic serial instrument, byte for byte.

#include "devices/readouts/serial_setup_record.h"

#include <gtest/gtest.h>

namespace {

quint8 at(const QByteArray& bytes, int offset)
{
    return quint8(bytes.at(offset));
}

qint32 int32At(const QByteArray& bytes, int offset)
{
    qint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at(bytes, offset + i);
    return value;
}

// A record with every field away from its default, and texts that reach their field ends.
SerialSetupRecord fullRecord()
{
    SerialSetupRecord r;
    r.baudRate = 19200;
    r.dataBits = 7;
    r.parity = SerialSetupRecord::EvenParity;
    r.stopBits = SerialSetupRecord::OneAndHalfStopBits;
    r.name = QString(50, QLatin1Char('N'));
    for (int i = 0; i < SerialSetupRecord::byteSlots; ++i) {
        r.beforeBytes[std::size_t(i)] = quint8(i + 1);
        r.afterBytes[std::size_t(i)] = quint8(250 - i);
    }
    r.terminator = 4;
    r.includeUpperE = true;
    r.includeLowerE = true;
    r.localDecimalSeparator = true;
    for (int i = 0; i < SerialSetupRecord::stringSlots; ++i) {
        r.listStrings[std::size_t(i)] = QString(100, QChar('a' + i % 26));
        r.singleStrings[std::size_t(i)] = QStringLiteral("S%1 \u00b0C").arg(i);
    }
    r.repeat = true;
    r.listener = true;
    r.repeatDelay = 5;
    return r;
}

TEST(SerialSetupRecordTest, NineSixHundredEightNoneOneNamedXIsTheseBytes)
{
    SerialSetupRecord r;
    r.baudRate = 9600;
    r.dataBits = 8;
    r.parity = SerialSetupRecord::NoParity;
    r.stopBits = SerialSetupRecord::OneStopBit;
    r.name = QStringLiteral("X");
    r.terminator = 2;
    const QByteArray bytes = writeSerialSetupRecord(r);
    ASSERT_EQ(bytes.size(), 6628);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray::fromHex("80250000"));
    EXPECT_EQ(at(bytes, 18), 8);
    EXPECT_EQ(at(bytes, 19), 0);
    EXPECT_EQ(at(bytes, 20), 0);
    EXPECT_EQ(at(bytes, 28), 1);
    EXPECT_EQ(at(bytes, 29), 0x58);
    EXPECT_EQ(bytes.mid(100, 4), QByteArray::fromHex("02000000"));
    // Everything else of this record is zero: the unused control-block fields, the
    // empty lists and strings, the reserved areas and the tail.
    QByteArray rest = bytes;
    for (int offset : {4, 5, 18, 28, 29, 100})
        rest[offset] = 0;
    EXPECT_EQ(rest, QByteArray(6628, '\0'));
}

TEST(SerialSetupRecordTest, EveryFieldLiesAtItsOffset)
{
    const SerialSetupRecord r = fullRecord();
    const QByteArray bytes = writeSerialSetupRecord(r);
    ASSERT_EQ(bytes.size(), 6628);
    EXPECT_EQ(int32At(bytes, 4), 19200);
    EXPECT_EQ(at(bytes, 18), 7);
    EXPECT_EQ(at(bytes, 19), 2);
    EXPECT_EQ(at(bytes, 20), 1);
    EXPECT_EQ(at(bytes, 28), 50);
    EXPECT_EQ(bytes.mid(29, 50), QByteArray(50, 'N'));
    EXPECT_EQ(bytes.mid(79, 10), QByteArray::fromHex("0102030405060708090a"));
    EXPECT_EQ(bytes.mid(89, 10), QByteArray::fromHex("faf9f8f7f6f5f4f3f2f1"));
    EXPECT_EQ(int32At(bytes, 100), 4);
    EXPECT_EQ(bytes.mid(104, 3), QByteArray::fromHex("010101"));
    // 21 list slots of a length byte and 100 characters from 107, then 21 single-string slots.
    EXPECT_EQ(at(bytes, 107), 100);
    EXPECT_EQ(bytes.mid(108, 100), QByteArray(100, 'a'));
    EXPECT_EQ(at(bytes, 107 + 20 * 101), 100);
    EXPECT_EQ(bytes.mid(107 + 20 * 101 + 1, 100), QByteArray(100, 'u'));
    EXPECT_EQ(at(bytes, 2228), 5);
    EXPECT_EQ(bytes.mid(2229, 5), QByteArray("S0 \xb0" "C"));
    EXPECT_EQ(bytes.mid(2228 + 20 * 101, 7), QByteArray("\x06S20 \xb0" "C"));
    EXPECT_EQ(bytes.mid(4349, 42), QByteArray(42, '\0'));
    EXPECT_EQ(at(bytes, 4391), 1);
    EXPECT_EQ(at(bytes, 4392), 1);
    EXPECT_EQ(int32At(bytes, 4396), 5);
    EXPECT_EQ(bytes.mid(4400), QByteArray(2228, '\0'));
}

TEST(SerialSetupRecordTest, ARecordReadsBackAsWritten)
{
    const SerialSetupRecord r = fullRecord();
    const std::optional<SerialSetupRecord> back = readSerialSetupRecord(writeSerialSetupRecord(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    // Texts longer than their fields are cut to them.
    SerialSetupRecord longer = r;
    longer.name = QString(60, QLatin1Char('n'));
    longer.listStrings[0] = QString(101, QLatin1Char('L'));
    const std::optional<SerialSetupRecord> cut = readSerialSetupRecord(writeSerialSetupRecord(longer));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->name, QString(50, QLatin1Char('n')));
    EXPECT_EQ(cut->listStrings[0], QString(100, QLatin1Char('L')));
}

TEST(SerialSetupRecordTest, OnlyTheFirstRecordOfAFileIsReadAndAShortFileIsNone)
{
    const QByteArray bytes = writeSerialSetupRecord(fullRecord());
    EXPECT_FALSE(readSerialSetupRecord(bytes.left(6627)));
    EXPECT_FALSE(readSerialSetupRecord(QByteArray()));
    const std::optional<SerialSetupRecord> first = readSerialSetupRecord(bytes + QByteArray(100, '\x7f'));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, fullRecord());

    // Bytes the reader does not keep (the rest of the control block, the padding,
    // the bytes after each text, the reserved areas and the tail) change nothing.
    QByteArray noisy = bytes;
    for (int offset : {0, 8, 27, 99, 4349, 4370, 4393, 4400, 6627})
        noisy[offset] = '\x55';
    noisy[2228 + 8] = '\x55';   // after the 6 characters of the first single string
    const std::optional<SerialSetupRecord> same = readSerialSetupRecord(noisy);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, fullRecord());
}

}
