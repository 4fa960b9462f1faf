#include "devices/baths/fluke_well_protocol.h"
#include "locale_guard.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using FlukeWellProtocol::ValueRule;

TEST(FlukeWellProtocolTest, EachRuleTakesItsValueAndUnitFromTheReplyAsStored)
{
    LocaleGuard comma(QLatin1Char(','));
    struct Case {
        ValueRule rule;
        const char* reply;   // as stored: without NUL, CR and blanks, with its LF
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        {ValueRule::Whole, "25.125\n", "25,125", ""},
        {ValueRule::Whole, "25.125C\n", "25,125C", ""},                // a unit after the number stays
        {ValueRule::LetterAndUnit, "t:25.00C\n", "25,00", "C"},
        {ValueRule::LetterAndUnit, "25.00C\n", "25,00", "C"},          // no colon: less the last two
        {ValueRule::LetterOrWhole, "t:25.00C\n", "25,00", ""},
        {ValueRule::LetterOrWhole, "25.125\n", "25,125", ""},          // a "READ?" answer, whole
        {ValueRule::LetterOrWhole, "37.5C\n", "37,5C", ""},            // an "s" answer without colon keeps its unit
        {ValueRule::LetterOrWhole, "t:\n", "", ""},
        {ValueRule::LetterAndUnit, "s:-----C\n", "-----", "C"},      // named: shown as received
    };
    for (const Case& c : cases) {
        const std::optional<FlukeWellProtocol::Reading> reading = FlukeWellProtocol::parse(c.rule, QString::fromLatin1(c.reply));
        ASSERT_TRUE(reading) << c.reply;
        EXPECT_EQ(reading->value, QString::fromLatin1(c.value)) << c.reply;
        EXPECT_EQ(reading->unit, QString::fromLatin1(c.unit)) << c.reply;
    }
}

// A reply that names no query and is no number is the query's answer all the same, shown
// as received; only while a start command's acknowledgement may come is it taken for that
// (the form below). An empty line answers nothing.
TEST(FlukeWellProtocolTest, AnUnnamedReplyThatIsNoNumberIsShownAsReceived)
{
    for (ValueRule rule : {ValueRule::Whole, ValueRule::LetterAndUnit, ValueRule::LetterOrWhole})
        for (const char* reply : {"OK\n", "-----\n", "OFF\n", "-.\n", "E5\n"}) {
            const std::optional<FlukeWellProtocol::Reading> reading = FlukeWellProtocol::parse(rule, QString::fromLatin1(reply));
            ASSERT_TRUE(reading) << reply << " by rule " << int(rule);
            EXPECT_EQ(reading->value, QString::fromLatin1(reply).chopped(1));
            EXPECT_TRUE(FlukeWellProtocol::answers(rule, QString::fromLatin1(reply), "SOUR:SPO?\r\n", "SOUR:SPO "))
                << reply << " by rule " << int(rule);
            EXPECT_TRUE(FlukeWellProtocol::isAcknowledgement(QString::fromLatin1(reply))) << reply;
        }
    EXPECT_FALSE(FlukeWellProtocol::parse(ValueRule::Whole, QStringLiteral("\n")));
    for (const char* reading : {"25.5\n", "t:25.00C\n", "s:-----C\n"})
        EXPECT_FALSE(FlukeWellProtocol::isAcknowledgement(QString::fromLatin1(reading))) << reading;
    // The whole form names nothing, whatever stands before a colon: shown as received.
    EXPECT_EQ(FlukeWellProtocol::parse(ValueRule::Whole, QStringLiteral("t:25.00C\n"))->value, QStringLiteral("t:25.00C"));
    for (const char* reply : {"-25.5\n", ".5\n", "+1E3\n"})
        EXPECT_TRUE(FlukeWellProtocol::parse(ValueRule::Whole, QString::fromLatin1(reply))) << reply;
    // The echo of the query and line noise are no text the instrument gives: taken for the
    // reading, the answer read behind them would be dropped and the next one filed a row on.
    for (ValueRule rule : {ValueRule::Whole, ValueRule::LetterAndUnit, ValueRule::LetterOrWhole})
        for (const char* reply : {"SOUR:SPO?\n", "#?~noise\n", "\xFF\n", "\xFF""25.5\n"})
            EXPECT_FALSE(FlukeWellProtocol::answers(rule, QString::fromLatin1(reply), "SOUR:SPO?\r\n", "SOUR:SPO "))
                << reply << " by rule " << int(rule);
}

// A reply answers the query it names (by the query's letter, however it spells the name),
// whatever its value, or, naming none, when it is a number; the echo of a set command
// answers no query.
TEST(FlukeWellProtocolTest, AReplyAnswersTheQueryItNamesWhateverItsValueButNoSetCommandEchoDoes)
{
    struct Case {
        ValueRule rule;
        const char* reply;
        const char* query;
        const char* setPrefix;
        bool answers;
    };
    const Case cases[] = {
        {ValueRule::LetterAndUnit, "t:25.00C\n", "t\r", "s=", true},
        {ValueRule::LetterAndUnit, "t:25.00C\n", "s\r", "s=", false},
        {ValueRule::LetterAndUnit, "set:20.00C\n", "s\r", "s=", true},    // the name spelled out
        {ValueRule::LetterAndUnit, "set:20.00C\n", "t\r", "s=", false},
        {ValueRule::LetterAndUnit, "s:-----C\n", "s\r", "s=", true},      // no number: shown as received
        {ValueRule::LetterAndUnit, "s=50\n", "s\r", "s=", false},         // the set command's echo
        {ValueRule::LetterOrWhole, "s:30.0C\n", "s\r", "s ", true},
        {ValueRule::LetterOrWhole, "s:30.0C\n", "t\r", "s ", false},
        {ValueRule::LetterOrWhole, "set:30.0C\n", "s\r", "s ", true},
        {ValueRule::LetterOrWhole, "25.125\n", "READ?\r", "s ", true},
        {ValueRule::LetterOrWhole, "Error\n", "READ?\r", "s ", true},    // no number, no name: as received
        {ValueRule::LetterOrWhole, "s50\n", "s\r", "s ", false},
        {ValueRule::Whole, "25.125\n", "SOUR:SPO?\r\n", "SOUR:SPO ", true},
        {ValueRule::Whole, "OFF\n", "SOUR:SPO?\r\n", "SOUR:SPO ", true},
        {ValueRule::Whole, "SOUR:SPO50\n", "SOUR:SPO?\r\n", "SOUR:SPO ", false},
        // Echoes of the query and noise on the line: no words an instrument shows.
        {ValueRule::LetterOrWhole, "s\n", "s\r", "s ", false},
        {ValueRule::LetterAndUnit, "t\n", "t\r", "s=", false},
        {ValueRule::Whole, "SOUR:SPO?\n", "SOUR:SPO?\r\n", "SOUR:SPO ", false},
        {ValueRule::Whole, "#?~noise\n", "SOUR:SPO?\r\n", "SOUR:SPO ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlukeWellProtocol::answers(c.rule, QString::fromLatin1(c.reply), c.query, c.setPrefix), c.answers)
            << c.reply << " to " << c.query;
}

TEST(FlukeWellProtocolTest, ASetpointFitsTheTwentyOneByteBufferOrIsNotBuilt)
{
    struct Case {
        const char* prefix;
        const char* end;
        int longestText;   // characters of setpoint text that still fit
    };
    // "s=" and "s " with CR: 17 characters; "SOUR:SPO " with CR LF: 9.
    for (const Case& c : {Case{"s=", "\r", 17}, Case{"s ", "\r", 17}, Case{"SOUR:SPO ", "\r\n", 9}}) {
        const QString fits = QStringLiteral("1.") + QString(c.longestText - 2, QLatin1Char('5'));
        EXPECT_EQ(FlukeWellProtocol::setpointCommand(c.prefix, fits, c.end), QByteArray(c.prefix) + fits.toLatin1() + c.end);
        EXPECT_FALSE(FlukeWellProtocol::setpointCommand(c.prefix, fits + QLatin1Char('5'), c.end)) << c.prefix;
        EXPECT_EQ(FlukeWellProtocol::setpointCommand(c.prefix, QString(), c.end), QByteArray());
    }
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(FlukeWellProtocol::setpointCommand("s ", QStringLiteral("37,5"), "\r"), QByteArray("s 37.5\r"));
}

}
