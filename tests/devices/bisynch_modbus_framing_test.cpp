// The two wire formats of the controller engine, byte for byte, and the rules by
// which setpoints become text and coefficient files become coefficients.

#include "devices/common/codecs/ei_bisynch.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/codecs/setpoint_coefficients.h"
#include "devices/common/codecs/setpoint_value_text.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

namespace {

// Drops the spaces and decodes the pairs, so frames can be written as they read on the wire.
// QByteArray::fromHex skips characters that are not hex digits rather than failing, so a typing
// slip in a frame shows up only as a mismatch in the test using it.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A poll is EOT (04), the address with each digit sent twice ("0011"), the mnemonic and ENQ (05).
// A write has STX (02) after the address, then mnemonic, value, ETX (03) and the check byte.
TEST(EiBisynchTest, PollsWritesAndTheirCheckByteAreTheWorkedFrames)
{
    EXPECT_EQ(EiBisynch::poll("SL"), hex("04 30 30 31 31 53 4C 05"));
    EXPECT_EQ(EiBisynch::poll("PV"), hex("04 30 30 31 31 50 56 05"));
    // The last byte is the XOR of what follows STX, ETX included. For "SL50.00": 53^4C = 1F, then
    // the five value characters bring it to 34, and ETX makes it 37.
    const std::pair<const char*, const char*> writes[] = {
        {"50.00", "04 30 30 31 31 02 53 4C 35 30 2E 30 30 03 37"},
        {"1000", "04 30 30 31 31 02 53 4C 31 30 30 30 03 1D"},
        {"-50.00", "04 30 30 31 31 02 53 4C 2D 35 30 2E 30 30 03 1A"},
        {"-150.0", "04 30 30 31 31 02 53 4C 2D 31 35 30 2E 30 03 1B"},
    };
    for (const auto& [value, frame] : writes)
        EXPECT_EQ(EiBisynch::write("SL", value), hex(frame)) << value;
    // Five bytes of EOT and address, then ten: STX, two of mnemonic, five of value, ETX and the
    // check byte.
    EXPECT_EQ(EiBisynch::write("SL", "50.00").size(), 5 + 10);
}

// Taking the texts out of a reply and judging its check byte are separate steps: replyTexts gives
// the same texts for a wrong check byte, so a caller that cares must ask bccMatches as well.
TEST(EiBisynchTest, AReplyGivesItsMnemonicWithValueAndTheValueWhateverItsCheckByte)
{
    const QByteArray reply = hex("02 50 56 31 32 33 2E 34 03 2F");
    // The eight bytes from "P" to ETX: STX and the check byte itself stay out of the sum.
    EXPECT_EQ(EiBisynch::bcc(reply.mid(1, 8)), 0x2F);
    // 2F is the right check byte, the other two are wrong. 03 is also the code of ETX, so the
    // value must end at the real ETX and not at the last 03 in the frame.
    for (char check : {char(0x2F), char(0x00), char(0x03)}) {
        QByteArray frame = reply;
        frame.back() = check;
        const EiBisynch::ReplyTexts texts = EiBisynch::replyTexts(frame);
        EXPECT_EQ(texts.mnemonicAndValue, QStringLiteral("PV123.4"));
        EXPECT_EQ(texts.value, QStringLiteral("123.4"));
    }
    // Nothing between STX and ETX gives an empty value. QString's == treats null and empty alike,
    // so this does not pin which of the two comes back.
    EXPECT_EQ(EiBisynch::replyTexts(hex("02 03 00")).value, QString());
}

TEST(EiBisynchTest, AReplyMatchesItsCheckByteOnlyAsSent)
{
    const QByteArray reply = hex("02 50 56 31 32 33 2E 34 03 2F");
    EXPECT_TRUE(EiBisynch::bccMatches(reply));
    QByteArray changedDigit = reply;
    changedDigit[3] = '9';   // "PV923.4" under the check byte of "PV123.4"
    EXPECT_FALSE(EiBisynch::bccMatches(changedDigit));
    QByteArray changedCheck = reply;
    changedCheck.back() = 0x2E;
    EXPECT_FALSE(EiBisynch::bccMatches(changedCheck));
    // A check byte of zero is a check byte like any other.
    EXPECT_TRUE(EiBisynch::bccMatches(hex("02 50 56 30 35 03 00")));
}

// The CRC value 4B37 goes out as 37 4B, the reverse of the register addresses and values, which
// travel high byte first. The same frame with its two CRC bytes exchanged must therefore fail.
TEST(ModbusRtuTest, TheCrcChecksTheStandardTextAndTravelsLowByteFirst)
{
    EXPECT_EQ(ModbusRtu::crc16("123456789"), 0x4B37);
    EXPECT_EQ(ModbusRtu::withCrc("123456789").right(2), hex("37 4B"));
    EXPECT_TRUE(ModbusRtu::crcMatches(hex("01 03 02 01 F4 B8 53")));
    EXPECT_FALSE(ModbusRtu::crcMatches(hex("01 03 02 01 F4 53 B8")));
}

TEST(ModbusRtuTest, RequestsAreTheWorkedFrames)
{
    using namespace ModbusRtu;
    EXPECT_EQ(readRegisters(1, ReadInputRegisters, 0x8004, 2), hex("01 04 80 04 00 02 19 CA"));
    EXPECT_EQ(readRegisters(1, ReadInputRegisters, 0x8002, 2), hex("01 04 80 02 00 02 F9 CB"));
    EXPECT_EQ(readRegisters(1, ReadHoldingRegisters, 0x0003, 1), hex("01 03 00 03 00 01 74 0A"));
    EXPECT_EQ(readRegisters(1, ReadHoldingRegisters, 0x0000, 1), hex("01 03 00 00 00 01 84 0A"));
    // The register and byte counts come from the data: the four bytes of 50.0 (42 48 00 00) give
    // 00 02 registers and 04 bytes.
    EXPECT_EQ(writeRegisters(1, 0x8004, floatBytes(50.0f)), hex("01 10 80 04 00 02 04 42 48 00 00 07 F4"));
    EXPECT_EQ(writeSingleRegister(1, 0x002C, 500), hex("01 06 00 2C 01 F4 48 14"));
    EXPECT_EQ(writeSingleRegister(1, 0x0021, 0), hex("01 06 00 21 00 00 D9 C0"));
    EXPECT_EQ(writeSingleRegister(1, 0x0022, 0), hex("01 06 00 22 00 00 29 C0"));
    // Negative values go out as two's complement: -100 becomes FF9C. signedRegister is the way
    // back.
    EXPECT_EQ(writeSingleRegister(1, 0x002C, quint16(qint16(-100))), hex("01 06 00 2C FF 9C 09 9A"));
    EXPECT_EQ(readRegisters(1, ReadInputRegisters, 0x58CA, 2), hex("01 04 58 CA 00 02 42 95"));
    EXPECT_EQ(readRegisters(1, ReadInputRegisters, 0x58C7, 2), hex("01 04 58 C7 00 02 D3 56"));
    EXPECT_EQ(writeRegisters(1, 0x58CA, floatBytes(50.0f)), hex("01 10 58 CA 00 02 04 42 48 00 00 70 2D"));
}

TEST(ModbusRtuTest, SinglesTravelInTheOrderTheInstrumentKeeps)
{
    using ModbusRtu::FloatOrder;
    // 23.5 is 41 BC 00 00, whose two differing non-zero bytes make the three orders distinct.
    // WordSwapped exchanges the 16-bit halves but keeps the bytes within each;
    // LeastSignificantFirst reverses all four.
    const std::pair<FloatOrder, const char*> orders[] = {
        {FloatOrder::MostSignificantFirst, "41 BC 00 00"},
        {FloatOrder::LeastSignificantFirst, "00 00 BC 41"},
        {FloatOrder::WordSwapped, "00 00 41 BC"},
    };
    for (const auto& [order, bytes] : orders) {
        EXPECT_EQ(ModbusRtu::floatBytes(23.5f, order), hex(bytes)) << bytes;
        // A single holds 23.5 exactly, so the round trip can be compared without a tolerance.
        EXPECT_EQ(ModbusRtu::floatFromBytes(hex(bytes), order), 23.5f) << bytes;
    }
    // With no order given, the most significant byte goes first.
    EXPECT_EQ(ModbusRtu::floatBytes(100.5f), hex("42 C9 00 00"));
    EXPECT_EQ(ModbusRtu::signedRegister(hex("FF 9C")), -100);
    EXPECT_EQ(ModbusRtu::signedRegister(hex("01 F4")), 500);
}

TEST(ModbusRtuTest, OnlyTheWholeSoundAnswerToTheRequestIsAccepted)
{
    using Verdict = ModbusRtu::Reply::Verdict;
    const QByteArray readFloat = hex("01 04 80 04 00 02 19 CA");
    const QByteArray readRegister = hex("01 03 00 03 00 01 74 0A");
    struct Case {
        const char* reply;
        QByteArray request;
        Verdict verdict;
    };
    // Refused is for a damaged, short or ill-sized frame and for the slave's exception;
    // NotTheAnswer is for a sound frame that belongs to something else. The byte count is held
    // against the request: one register asked means 2 data bytes, so a reply announcing 4 is
    // refused.
    const Case cases[] = {
        {"01 04 04 41 BC 00 00 2E 5C", readFloat, Verdict::Accepted},
        {"01 03 02 01 F4 B8 53", readRegister, Verdict::Accepted},
        {"01 84 02 C2 C1", readFloat, Verdict::Refused},             // exception
        {"01 04 04 41 BC 00 00 2E 5D", readFloat, Verdict::Refused}, // CRC
        {"01 04 04 41 BC", readFloat, Verdict::Refused},             // short
        {"01 03 04 01 F4 00 00 BA 3D", readRegister, Verdict::Refused}, // byte count
        {"01 06 00 21 00 00 D9 C0", readRegister, Verdict::NotTheAnswer}, // an earlier write's echo
        {"02 04 04 41 BC 00 00 2E 5C", readFloat, Verdict::Refused},     // CRC of slave 1 sent by 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModbusRtu::checkReply(hex(c.reply), c.request).verdict, c.verdict) << c.reply;
    // The data is what lies between the byte count and the CRC.
    EXPECT_EQ(ModbusRtu::checkReply(hex("01 04 04 41 BC 00 00 2E 5C"), readFloat).data, hex("41 BC 00 00"));
    // Here the CRC is right for slave 2, unlike the table's last row. The CRC decides first: only
    // a frame that passes it can be called another slave's.
    const QByteArray otherSlave = ModbusRtu::withCrc(hex("02 04 04 41 BC 00 00"));
    EXPECT_EQ(ModbusRtu::checkReply(otherSlave, readFloat).verdict, Verdict::NotTheAnswer);
    // The answer to a multiple write repeats the address and register count but not the values, so
    // it is shorter than its request.
    EXPECT_EQ(ModbusRtu::checkReply(hex("01 10 80 04 00 02 29 C9"), hex("01 10 80 04 00 02 04 42 48 00 00 07 F4")).verdict,
              Verdict::Accepted);
}

// Zero means the length cannot be told yet. A read needs its third byte, the count: 3 + 4 + 2 = 9.
// An exception (function with the top bit set) and the write answers have fixed lengths, known
// from the second byte.
TEST(ModbusRtuTest, AReplyIsCutAtTheLengthItsOwnHeaderGives)
{
    const QByteArray readFloat = hex("01 04 80 04 00 02 19 CA");
    EXPECT_EQ(ModbusRtu::replyLength(hex("01"), readFloat), 0);
    EXPECT_EQ(ModbusRtu::replyLength(hex("01 04"), readFloat), 0);
    EXPECT_EQ(ModbusRtu::replyLength(hex("01 04 04"), readFloat), 9);
    EXPECT_EQ(ModbusRtu::replyLength(hex("01 84"), readFloat), 5);
    EXPECT_EQ(ModbusRtu::replyLength(hex("01 06"), readFloat), 8);
    EXPECT_EQ(ModbusRtu::replyLength(hex("01 10"), readFloat), 8);
    // A function byte that is none of these gives 9, which is also the length of a proper answer
    // to this request.
    EXPECT_EQ(ModbusRtu::replyLength(hex("01 55"), readFloat), 9);
}

// Cut out of the line byte by byte, only a frame of the slave and function asked is an
// answer: line noise, the request's own echo and a write's late echo are dropped as they
// come, and the answer behind them is cut whole.
TEST(ModbusRtuTest, NoiseEchoesAndOtherFramesAheadOfAnAnswerAreDroppedAndTheAnswerCutWhole)
{
    // The echo of this request starts 01 03 like the answer; the third byte, 00 against the
    // answer's byte count of 02, is the first to tell them apart.
    const QByteArray read = hex("01 03 00 03 00 01 74 0A");
    const QByteArray answer = hex("01 03 02 00 D6 39 DA");
    const struct {
        const char* what;
        QByteArray ahead;
    } cases[] = {
        {"nothing", {}},
        {"line noise", QByteArray("#?~noise")},
        {"a stray byte", hex("FF")},
        {"the request's echo", read},
        {"a write's late echo", hex("01 06 00 21 00 00 D9 C0")},
        {"another slave's byte", hex("02")},
        {"the tail of a frame cut short", hex("00 D6 39 DA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray held;
        QList<QByteArray> cut;
        for (char byte : c.ahead + answer) {
            held.append(byte);
            // A negative length is a number of bytes to drop, zero means more bytes are needed,
            // and a positive one is the length of a frame that starts at the front. After a drop
            // or a cut the rest is looked at again, since it may already begin the next frame.
            for (int length = ModbusRtu::answerFrameLength(held, read); length != 0 && !held.isEmpty();
                 length = held.isEmpty() ? 0 : ModbusRtu::answerFrameLength(held, read)) {
                if (length < 0) {
                    held.remove(0, -length);
                    continue;
                }
                // The length is known from the header before the frame is complete, so the bytes
                // stay held until the rest arrives.
                if (held.size() < length)
                    break;
                cut << held.left(length);
                held.remove(0, length);
            }
        }
        // Exactly one frame may be cut: an echo handed over as an answer would show as an extra
        // entry, and leftovers would show in the held bytes.
        EXPECT_EQ(cut, QList<QByteArray>{answer});
        EXPECT_TRUE(held.isEmpty());
    }
}

// Everything read at a tick: the first sound answer counts, whatever came around it; bytes
// that cannot begin the slave's answer hold nothing back, while the head of one waits for
// its tail.
TEST(ModbusRtuTest, WhatCameAtATickGivesItsAnswerPastNoiseAndEchoes)
{
    const QByteArray read = hex("01 04 00 50 00 02 71 DA");
    const QByteArray answer = ModbusRtu::withCrc(hex("01 04 04 42 28 00 00"));
    const QByteArray exception = ModbusRtu::withCrc(hex("01 84 02"));
    const struct {
        const char* what;
        QByteArray bytes;
        // Counts the frames that answer the request, an exception included, so two copies of the
        // answer give 2.
        int answered;
        // Whether there is an answer with data; an exception answers without being one.
        bool sound;
        // False only when the bytes end in what may be the start of an answer, so that the caller
        // has to wait for more.
        bool whole;
    } cases[] = {
        {"the answer", answer, 1, true, true},
        {"noise, then the answer", "#?~noise" + answer, 1, true, true},
        {"the echo, then the answer", read + answer, 1, true, true},
        {"the answer and a stray byte", answer + hex("FF"), 1, true, true},
        {"both copies answered", answer + answer, 2, true, true},
        {"the slave's exception", exception, 1, false, true},
        {"noise alone", QByteArray("#?~noise"), 0, false, true},
        {"a stray byte alone", hex("FF"), 0, false, true},
        {"the echo alone", read, 0, false, true},
        {"the head of the answer", answer.left(4), 0, false, false},
        {"the first byte of the answer", answer.left(1), 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ModbusRtu::TickFrames frames = ModbusRtu::framesAtTick(c.bytes, read, 101);
        EXPECT_EQ(frames.answered, c.answered);
        EXPECT_EQ(frames.firstSound.has_value(), c.sound);
        if (c.sound) {
            EXPECT_EQ(*frames.firstSound, answer);
        }
        EXPECT_EQ(frames.whole, c.whole);
        // True when nothing answered and nothing is pending: the bytes were all noise or echoes.
        // The head of an answer must not count as that.
        EXPECT_EQ(frames.othersOnly(), c.answered == 0 && c.whole);
    }
}

// From 1000 up the decimals are cut off, not rounded (1500.9 gives "1500"); below, the value is
// rounded to its decimals. The choice is made before rounding, so 999.999 still takes two decimals
// and becomes "1000.00". OneDecimalFromMinus100Down includes -100 itself.
TEST(SetpointValueTextTest, WholeFrom1000AndFixedDecimalsBelowWithAPointInAnyLocale)
{
    LocaleGuard comma(QLatin1Char(','));
    struct Case {
        double value;
        SetpointDigits digits;
        const char* text;
    };
    using enum SetpointDigits;
    const Case cases[] = {
        {1234.56, TwoDecimals, "1234"},   {1234.56, OneDecimalFromMinus100Down, "1234"},
        {1000.7, TwoDecimals, "1000"},    {999.999, TwoDecimals, "1000.00"},
        {100.5, TwoDecimals, "100.50"},   {-150, TwoDecimals, "-150.00"},
        {-150, OneDecimalFromMinus100Down, "-150.0"}, {-50, OneDecimalFromMinus100Down, "-50.00"},
        {-120.26, OneDecimalFromMinus100Down, "-120.3"}, {-100, OneDecimalFromMinus100Down, "-100.0"},
        {25, OneDecimalFromMinus100Down, "25.00"},    {1500.9, OneDecimalFromMinus100Down, "1500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setpointValueText(c.value, c.digits), QString::fromLatin1(c.text)) << c.value;
}

TEST(SetpointCoefficientsTest, AFileIsTakenWholeOrNotAtAll)
{
    // The coefficients run from the cube down to the constant: 1.01 * 100 - 0.5 = 100.5. Default
    // ones leave a value as it is.
    const SetpointCoefficients read = *coefficientsFromFile("0\r\n0\r\n1.01\r\n-0.5\r\n");
    EXPECT_DOUBLE_EQ(read.corrected(100), 100.5);
    EXPECT_DOUBLE_EQ(SetpointCoefficients{}.corrected(100), 100);
    EXPECT_DOUBLE_EQ((SetpointCoefficients{1, 2, 3, 4}).corrected(2), 8 + 8 + 6 + 4);
    // An empty line, a missing fourth line, a line that is no number and an empty file each reject
    // the whole file; no default fills the gap.
    for (const QByteArray& bytes : {QByteArray("0\r\n0\r\n\r\n-0.5\r\n"), QByteArray("0\r\n0\r\n1\r\n"),
                                   QByteArray("0\r\nx\r\n1\r\n0\r\n"), QByteArray()})
        EXPECT_FALSE(coefficientsFromFile(bytes)) << bytes.constData();

    const SetpointCoefficients small{0.00000015, 0, 1, 0};
    // A small coefficient is written with an exponent that has no padding zero, and must read back
    // as the identical value.
    EXPECT_EQ(coefficientFileBytes(small), QByteArray("1.5E-7\r\n0\r\n1\r\n0\r\n"));
    EXPECT_EQ(coefficientsFromFile(coefficientFileBytes(small)), small);

    // Written where the separator is a comma, the file does not read where it is a point.
    QByteArray commaFile;
    {
        // The guard covers both the writing and the first reading, which therefore agree on the
        // comma. Its scope has to close before the last check, which needs the earlier locale
        // back.
        LocaleGuard comma(QLatin1Char(','));
        commaFile = coefficientFileBytes({0, 0, 1.01, -0.5});
        EXPECT_TRUE(coefficientsFromFile(commaFile));
    }
    EXPECT_FALSE(coefficientsFromFile(commaFile));

    const CoefficientEntry entry = coefficientsFromTexts({"0", "abc", "x", "0"});
    EXPECT_FALSE(entry.coefficients);
    // The index counts from zero and names the first bad text only: "abc" at 1, not "x" at 2.
    EXPECT_EQ(entry.firstInvalid, 1);
}

}
