/*
 * Checks how reply text and cell text turn into readings. Instrument text is read with a decimal
 * point whatever the locale, cell text with the locale's separator, and text that does not read as
 * a number as a whole gives missingReading.
 */
#include "devices/common/codecs/reply_values.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

TEST(ReplyValues, InstrumentTextsReadWhateverTheLocaleSeparator)
{
    for (QChar separator : {QChar('.'), QChar(',')}) {
        LocaleGuard locale(separator);
        EXPECT_DOUBLE_EQ(readingFromReply("25.5"), 25.5) << separator.toLatin1();
        EXPECT_DOUBLE_EQ(readingFromReply(" -3.25 "), -3.25);
        EXPECT_EQ(readingFromReply("abc"), missingReading);
        EXPECT_EQ(readingFromReply(""), missingReading);
        // Trailing text spoils the whole reading, so this is not cut down to 25.5, while the
        // blanks around -3.25 are accepted.
        EXPECT_EQ(readingFromReply("25.5C"), missingReading);
    }
}

TEST(ReplyValues, DecimalPointAndLocaleSeparatorSwap)
{
    LocaleGuard locale(',');
    EXPECT_EQ(withLocaleDecimal("25.5"), "25,5");
    EXPECT_EQ(withPointDecimal("25,5"), "25.5");
    EXPECT_EQ(readingFromCell("25,5"), 25.5);
    // A cell written with the other separator does not read.
    EXPECT_EQ(readingFromCell("25.5"), missingReading);
}

TEST(ReplyValues, PlainReplyTextIsAsciiLettersDigitsBlanksAndFewMarks)
{
    struct Case {
        QString text;
        bool plain;
    };
    // The single marks at the end are the direct neighbours of the accepted ranges: '/' precedes
    // '0', '@' precedes 'A', '[' follows 'Z', '`' precedes 'a' and '{' follows 'z'. A bound off by
    // one would let one through.
    const Case cases[] = {
        {"", true},
        {"20.01", true},
        {"-0,5 +3", true},
        {"ERR:12\tC", true},
        {"OVERRANGE", true},
        {"MEAS? (@1)", false},   // an echo of a query
        {"20.0;", false},
        {"20.0\r", false},
        {QString(QChar(0x7F)), false},
        {QString(QChar(0xFF)) + "20.0", false},   // line noise glued to an answer
        {QString::fromUtf8("25.0 \u00B0C"), false},
        {QString::fromUtf8("\u00B2"), false},       // a digit outside ASCII
        {QString::fromUtf8("\u00E9t\u00E9"), false}, // letters outside ASCII
        {QString::fromUtf8("\uFF11"), false},       // a full-width digit
        {"@", false},
        {"[", false},
        {"`", false},
        {"{", false},
        {"/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlainReplyText(c.text), c.plain) << c.text.toStdString();
}
