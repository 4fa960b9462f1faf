/*
 * Checks the helpers that cut a value out of a reply, find the channel it names and choose the
 * next logged channel.
 */
#include "devices/common/codecs/channel_reading_text.h"
#include "locale_guard.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using namespace ChannelReadingText;

TEST(ChannelReadingTextTest, ValuesChannelsAndTheLoggedChannelAfterAnother)
{
    // Eleven characters are still stored and twelve give -1000, as does text that is no number.
    const std::pair<const char*, const char*> values[] = {
        {"23.456", "23.456"}, {"-5", "-5"}, {"abc", "-1000"}, {"", "-1000"},
        {"12345678901", "12345678901"}, {"123456789012", "-1000"},
    };
    for (const auto& [field, stored] : values)
        EXPECT_EQ(storedValue(QString::fromLatin1(field)), QString::fromLatin1(stored)) << field;
    {
        // The stored text takes the locale's decimal sign; the block limits the comma to this
        // check.
        LocaleGuard comma(QLatin1Char(','));
        EXPECT_EQ(storedValue(QStringLiteral("23.456")), QStringLiteral("23,456"));
    }
    EXPECT_EQ(valueField(QStringLiteral("A0,23.456")), QStringLiteral("23.456"));
    EXPECT_EQ(valueField(QStringLiteral("23.456")), QStringLiteral("23.456"));

    const QStringList names{"A0", "B0"};
    EXPECT_EQ(channelNamedIn(names, QStringLiteral("B0,abc"), 0), 1);
    EXPECT_EQ(channelNamedIn(names, QStringLiteral("A0,23.456"), 1), 0);
    // A reply that names no channel keeps the index passed in.
    EXPECT_EQ(channelNamedIn(names, QStringLiteral("OK"), 1), 1);

    const auto flags = [](std::vector<bool> logged) { return [logged](int i) { return logged[std::size_t(i)]; }; };
    // The search starts behind the given channel and wraps round, reaching that channel last; with
    // none logged it gives 0.
    EXPECT_EQ(nextLogged(0, 3, flags({true, false, true})), 2);
    EXPECT_EQ(nextLogged(2, 3, flags({true, false, true})), 0);
    EXPECT_EQ(nextLogged(1, 3, flags({false, true, false})), 1);
    EXPECT_EQ(nextLogged(2, 3, flags({false, false, false})), 0);
}

}
