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
