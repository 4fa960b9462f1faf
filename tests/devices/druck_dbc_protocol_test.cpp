#include "devices/blocks/druck_dbc_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

using namespace DruckDbcProtocol;

TEST(DruckDbcProtocol, TheSerialNumberOnceThenSetpointAndTemperatureInTurn)
{
    EXPECT_EQ(query(0), "*00SN?\r\n");
    EXPECT_EQ(query(1), "*00OP?\r\n");
    EXPECT_EQ(query(2), "*00OR?\r\n");
    EXPECT_EQ(nextStep(0), 1);
    EXPECT_EQ(nextStep(1), 2);
    EXPECT_EQ(nextStep(2), 1);
    EXPECT_EQ(rowOfStep(0), 0);
    EXPECT_EQ(rowOfStep(1), 1);
}

TEST(DruckDbcProtocol, SetpointCommandsCarryTheTextWithADecimalPoint)
{
    LocaleGuard comma(',');
    EXPECT_EQ(setpointCommand("37,5"), "*00OP=37.5\r\n");
    EXPECT_EQ(setpointCommand("100"), "*00OP=100\r\n");
    EXPECT_EQ(setpointCommand("abc"), std::nullopt);
    EXPECT_EQ(setpointCommand(""), std::nullopt);
    // "*00OP=" + text + CR LF fits the 50 characters up to a 42-character text.
    const QString longest = "1" + QString(41, '0');
    EXPECT_EQ(setpointCommand(longest), "*00OP=" + longest.toLatin1() + "\r\n");
    EXPECT_EQ(setpointCommand(longest + "0"), std::nullopt);
}

TEST(DruckDbcProtocol, OnlyLfThenCrEndsAReply)
{
    EXPECT_EQ(replyLength("*00OP=25.0\n\r"), 12);
    EXPECT_EQ(replyLength("*00OP=25.0\n \r"), 13);   // spaces are not kept
    EXPECT_EQ(replyLength("*00OP=25.0\r\n"), 0);
    EXPECT_EQ(replyLength("*00OP=25.0\r"), 0);
}

TEST(DruckDbcProtocol, TheValueIsAfterTheFirstEqualsUpToTheLf)
{
    const struct {
        QByteArray reply;
        QString value;
    } cases[] = {
        {"*00OP= 25.0\n\r", "25.0"},
        {"*00SN=1234567\n\r", "1234567"},
        {"25.0\n\r", "25.0"},
        {"*00OR=a=b\n\r", "a=b"},
        {"*00OR=\n\r", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyValue(c.reply), c.value) << c.reply.constData();
    LocaleGuard comma(',');
    EXPECT_EQ(replyValue("*00OP= 25.0\n\r"), "25,0");
}

// A reply that names a query before its "=" answers that query only, so the block's
// answer to a setpoint ("*00OP=37.5") passes for no other reading; one naming none is read
// from its start. The query's letters name it, with the address or without.
TEST(DruckDbcProtocol, AReplyAnswersTheQueryItNames)
{
    const struct {
        const char* reply;
        int step;
        bool answers;
    } cases[] = {
        {"*00SN=1234567\n\r", 0, true}, {"*00OP=37.50\n\r", 1, true}, {"*00OR=36.95\n\r", 2, true},
        {"*00OP=37.5\n\r", 2, false},   {"*00OP=37.5\n\r", 0, false}, {"*00OR=36.95\n\r", 1, false},
        {"36.95\n\r", 2, true},
        {"SN=12345\n\r", 0, true},     {"OP=45.0\n\r", 1, true},     {"OR=31.25\n\r", 2, true},
        {"OP=45.0\n\r", 2, false},     {"OR=31.25\n\r", 1, false},   {"SN=12345\n\r", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answers(QString::fromLatin1(c.reply), c.step), c.answers) << c.reply << " at step " << c.step;
}
