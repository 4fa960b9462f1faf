/*
 * Checks the text protocol in both directions. Commands are built from a query choice or a typed
 * setpoint and framed with a leading byte 2 and a closing CR LF. Replies are split into a GT or PG
 * value, which also decides the query to send next.
 */
#include "devices/blocks/selbryn_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

using namespace SelbrynProtocol;

TEST(SelbrynProtocol, CommandsAreFramedAndLoggedWithTheirControlBytesAsCodes)
{
    EXPECT_EQ(query(true), "\x02GT\r\n");
    EXPECT_EQ(query(false), "\x02PG\r\n");
    // Framing also turns the command to upper case.
    EXPECT_EQ(frame("st0+25.50000"), "\x02ST0+25.50000\r\n");
    EXPECT_EQ(logText(query(true)), "<2>GT<13><10>");
    EXPECT_EQ(logText("PG  25.0 C\r"), "PG<32><32>25.0<32>C<13>");
}

TEST(SelbrynProtocol, SetpointCommands)
{
    // The number sent carries a sign, at least two integer digits and five decimals, so "-5"
    // becomes "-05.00000". Eight integer digits would make 18 characters, one too many, and give
    // no command.
    const struct {
        QString text;
        std::optional<QByteArray> command;
    } cases[] = {
        {"150", "ST0+150.00000"},
        {"25.5", "ST0+25.50000"},
        {"-5", "ST0-05.00000"},
        {"0", "ST0+00.00000"},
        {"1234567", "ST0+1234567.00000"},   // 17 characters: the most the buffer takes
        {"-1234567", "ST0-1234567.00000"},
        {"12345678", std::nullopt},
        {"1E45", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setpointCommand(c.text), c.command) << c.text.toStdString();
    LocaleGuard comma(',');
    EXPECT_EQ(setpointCommand("25,5"), "ST0+25.50000");
}

TEST(SelbrynProtocol, RepliesGiveNineCharacterValuesAndTheNextQuery)
{
    // A GT value starts at the sixth character and a PG value at the fourth, so "GTPG 1" gives "1"
    // and "G 1". A line with neither leaves the next query undecided.
    const struct {
        QByteArray line;
        std::optional<QString> gt;
        std::optional<QString> pg;
        std::optional<bool> nextIsGt;
    } cases[] = {
        {"GT =  25.123  ", " 25.123  ", std::nullopt, false},
        {"PG  150.000", std::nullopt, " 150.000", true},
        {"PG 25\n", std::nullopt, "25\n", true},   // an LF-only line keeps its LF
        {"GT = 25.0\r\nxx", "25.0", std::nullopt, false},   // the text ends at CR
        {QByteArray("PG 2\0" "5.0", 8), std::nullopt, "2", true},   // or at NUL
        {"GTPG 1", "1", "G 1", true},   // both: the next query is "GT"
        {"OK", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Reply reply = parseReply(c.line);
        EXPECT_EQ(reply.gtValue, c.gt) << c.line.constData();
        EXPECT_EQ(reply.pgValue, c.pg) << c.line.constData();
        EXPECT_EQ(reply.nextIsGt, c.nextIsGt) << c.line.constData();
    }
    LocaleGuard comma(',');
    // The value is returned as text with its blanks kept; only the decimal point changes to the
    // locale's separator.
    EXPECT_EQ(parseReply("GT =  25.123  ").gtValue, " 25,123  ");
}
