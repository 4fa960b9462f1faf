#include "devices/blocks/asl_b_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

#include <limits>

using namespace AslBProtocol;

TEST(AslBProtocol, SetpointsAreFourDigitsOfTenthsAndASignCode)
{
    const struct {
        double x;
        std::optional<QByteArray> command;
    } cases[] = {
        {150, "L01S#15001*"},
        {25.5, "L01S#02551*"},
        {-12.5, "L01S#01256*"},
        {0, "L01S#00006*"},
        {99.96, "L01S#10001*"},   // "000.0" rounds it to 100.0
        {999.94, "L01S#99991*"},
        {-999.94, "L01S#99996*"},
        // Four digits with one decimal cannot carry these.
        {999.95, std::nullopt},
        {-999.95, std::nullopt},
        {1500, std::nullopt},
        {1e45, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setpointCommand(c.x), c.command) << c.x;
    LocaleGuard comma(',');
    EXPECT_EQ(setpointCommand(25.5), "L01S#02551*");
}

TEST(AslBProtocol, RepliesAreDecodedFromTheDigitsAndCodeBeforeTheLastCharacter)
{
    const struct {
        QString reply;
        QString text;
    } cases[] = {
        {"L01M:12341X", "123.4"},
        {"L01M:12347X", "-12.34"},
        {"L01M:12340X", "1234"},
        {"L01M:12343X", "1.234"},
        {"L01M:12345X", "-1234"},
        {"L01M:12348X", "-1.234"},
        {"L01S:00006X", "0"},
        // What stands before the digits, such as a line end left over, does not count.
        {"\r\nL01M:02501X", "25"},
        {"L01M:?", "-1000"},
        {"L01M:12?41X", "-1000"},
        {"L01M:ab.c1X", "-1000"},   // digits that are no number
        {"L01M:12344X", "-1000"},   // a code that is none of the eight
        {"L01M:12349X", "-1000"},
        {"41X", "error"},            // too short to hold them
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeReply(c.reply), c.text) << c.reply.toStdString();
    LocaleGuard comma(',');
    EXPECT_EQ(decodeReply("L01M:12341X"), "123,4");
}

TEST(AslBProtocol, TheShownReplyTextIsAfterTheColonLessTwoCharacters)
{
    EXPECT_EQ(replyText("L01M:12341X"), "1234");
    EXPECT_EQ(replyText("12341X"), "1234");
    EXPECT_EQ(replyText("L01M:X"), "");
}

// A reply answers the query it names; one that names none answers as a bare reading or as
// "no reading". An echo of a query, the setpoint or its confirmation, an empty line or noise
// answers none. The line end the block sent after the last reply's "*" leads the next.
TEST(AslBProtocol, AReplyAnswersTheQueryItNamesAndNoEchoAnswersAny)
{
    const struct {
        const char* reply;
        const char* query;
        bool answers;
    } cases[] = {
        {"L01S:015010", "L01S?*", true},      {"\r\nL01M:021510", "L01M?*", true},
        {"L01S:015010", "L01M?*", false},     {"015010", "L01M?*", true},
        {"\r\n015010", "L01M?*", true},         {"?", "L01M?*", true},
        {"L01M?", "L01M?*", false},           {"\r\nL01S?", "L01M?*", false},
        {"", "L01M?*", false},                {"\r\n", "L01M?*", false},
        {"noise", "L01M?*", false},           {"15010", "L01M?*", false},
        {"L01S#15001", "L01S?*", false},      {"\r\nL01S#15001", "L01M?*", false},
        {"L01SI", "L01S?*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answers(QString::fromLatin1(c.reply), c.query), c.answers) << c.reply << " to " << c.query;
}
