/*
 * Checks the block's protocol functions on plain values, then sends the same frames to the
 * simulator to see that both sides agree. A frame is STX, one letter, eight characters and ETX.
 * Values go out as hexadecimal hundredths and come back as decimal hundredths, so most tables pair
 * a temperature with its digits.
 */
#include "devices/blocks/tecal700_protocol.h"
#include "locale_guard.h"
#include "sim/tecal700_simulator.h"
#include "simulator_port.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace Tecal700Protocol;

TEST(Tecal700Protocol, StartBytesAndTheThreeQueries)
{
    EXPECT_EQ(startBytes(), QByteArray(6, '\x03'));
    EXPECT_EQ(queryFrame(0), "\x02I00000000\x03");
    EXPECT_EQ(queryFrame(1), "\x02s00000000\x03");
    // The literal is split because a hexadecimal escape takes every hexadecimal digit after it and
    // would swallow the "A" and the zeros. "I" and "s" are no such digits and need no split.
    EXPECT_EQ(queryFrame(2), "\x02" "A00000000\x03");
    // "I" once, then "s" and "A" in turn; only those two store a row.
    EXPECT_EQ(nextStep(0), 1);
    EXPECT_EQ(nextStep(1), 2);
    EXPECT_EQ(nextStep(2), 1);
    EXPECT_EQ(rowOfStep(0), 0);
    EXPECT_EQ(rowOfStep(2), 2);
}

TEST(Tecal700Protocol, SetpointDigitsAreTheHundredthsLeastSignificantByteFirst)
{
    // 37.5 is 3750 hundredths, 0x0EA6, sent as A6 0E 00 00; 70000 is 0x11170, sent as 70 11 01 00.
    // The double nearest to 10.03 lies just below it, so cutting its exact hundredths would give
    // 1002 instead of 1003. 37.456 gives 3745, not the rounded 3746.
    const struct {
        double setpoint;
        qint64 hundredths;
        QByteArray digits;
    } cases[] = {
        {10, 1000, "E8030000"},
        {37.5, 3750, "A60E0000"},
        {50, 5000, "88130000"},
        {700, 70000, "70110100"},
        // The decimal value is truncated, not its binary approximation.
        {10.03, 1003, "EB030000"},
        {37.456, 3745, "A10E0000"},
        {699.99, 69999, "6F110100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setpointHundredths(c.setpoint), c.hundredths) << c.setpoint;
        EXPECT_EQ(setpointDigits(c.setpoint), c.digits) << c.setpoint;
    }
    EXPECT_EQ(setpointFrame("E8030000"), "\x02SE8030000\x03");
}

TEST(Tecal700Protocol, SetpointsOutside10To700AndTextsThatAreNoNumberAreRefused)
{
    const struct {
        QString text;
        QByteArray digits;
        QString refusal;
    } cases[] = {
        {"10", "E8030000", {}},
        {"700", "70110100", {}},
        {"9.99", {}, "Please enter values between 0\u00B0C and 700\u00B0C"},
        {"700.01", {}, "Please enter values between 0\u00B0C and 700\u00B0C"},
        {"-50", {}, "Please enter values between 0\u00B0C and 700\u00B0C"},
        {"abc", {}, "Invalid Temeperature"},
        {"", {}, "Invalid Temeperature"},
    };
    // Each text yields either digits or a refusal, with the other left empty. Both limits, 10 and
    // 700, are themselves accepted.
    for (const auto& c : cases) {
        const SetpointPreparation prepared = prepareSetpoint(c.text);
        EXPECT_EQ(prepared.digits, c.digits) << c.text.toStdString();
        EXPECT_EQ(prepared.refusal, c.refusal) << c.text.toStdString();
    }
    // Typed text follows the locale, so "37,5" gives the same digits as 37.5.
    LocaleGuard comma(',');
    EXPECT_EQ(prepareSetpoint("37,5").digits, "A60E0000");
}

TEST(Tecal700Protocol, ALineIsCompleteAtAnLfOnceMoreThanFiveBytesAreKept)
{
    EXPECT_EQ(replyLength("s=4500\r"), 0);
    // The length counts the raw bytes, CR and LF included: 6 + 2 = 8.
    EXPECT_EQ(replyLength("s=4500\r\n"), 8);
    // Four characters or fewer: the LF stays and a later LF completes the longer line.
    EXPECT_EQ(replyLength("abcd\n"), 0);
    // The short piece is not skipped: 5 + 4 = 9 bytes count as one line.
    EXPECT_EQ(replyLength("abcd\nA=1\n"), 9);
    // NUL and CR are not kept, so they do not count.
    EXPECT_EQ(replyLength(QByteArray("ab\0\r\r\r\n", 7)), 0);
    // The length is given because the text holds a NUL. The literal is split so that the digits
    // after "\0" are not read as part of an octal escape.
    EXPECT_EQ(replyLine(QByteArray("A=\0" "3712\r\n", 9)), "A=3712");
}

TEST(Tecal700Protocol, LineValuesAreHundredths)
{
    const struct {
        QByteArray line;
        std::optional<double> value;
    } cases[] = {
        {"s=4500", 45.0},
        {"A=3712", 37.12},
        {"A=37.5", 0.375},   // always divided by 100
        {"4500", 45.0},      // no "=": the whole line
        {"A=-250", -2.5},
        {"A=abc", std::nullopt},
        {"TECAL 700 V2.10", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineValue(c.line), c.value) << c.line.constData();
    // Unlike typed setpoints, the block's replies are read with a point whatever the locale.
    LocaleGuard comma(',');
    EXPECT_EQ(lineValue("A=37.5"), 0.375);
}


// A line that names a query before its "=" answers that step's query only: the block's
// answer to a setpoint ("S=3712") is no reading. The identification names none.
TEST(Tecal700Protocol, ALineAnswersTheQueryItNames)
{
    // Letter case decides: "s=4500" answers step 1, while "S=3712" answers neither step 1 nor step
    // 2.
    const struct {
        const char* line;
        int step;
        bool answers;
    } cases[] = {
        {"TECAL 700 V2.10", 0, true}, {"s=4500", 1, true}, {"A=3712", 2, true}, {"S=3712", 1, false},
        {"S=3712", 2, false},         {"A=3712", 1, false}, {"s=4500", 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answers(QString::fromLatin1(c.line), c.step), c.answers) << c.line << " at step " << c.step;
}

class Tecal700SimulatorTest : public ProgramTest {};

TEST_F(Tecal700SimulatorTest, AnswersTheQueriesInHundredthsAndTakesHexadecimalSetpoints)
{
    Tecal700Simulator sim(37.12, 45);
    SimulatorPort port(sim);
    ASSERT_TRUE(port.opened());

    EXPECT_EQ(port.ask(startBytes(), 6), "");
    EXPECT_EQ(port.ask(queryFrame(0)), "TECAL 700 V2.10\r\n");
    EXPECT_EQ(port.ask(queryFrame(1)), "s=4500\r\n");
    EXPECT_EQ(port.ask(queryFrame(2)), "A=3712\r\n");

    // By default the simulator takes a setpoint without replying; the acknowledgement has to be
    // switched on.
    EXPECT_EQ(port.ask(setpointFrame(setpointDigits(10.03))), "");
    EXPECT_DOUBLE_EQ(sim.setpoint(), 10.03);
    sim.setAcknowledges(true);
    EXPECT_EQ(port.ask(setpointFrame(setpointDigits(700))), "S=70000\r\n");
    EXPECT_EQ(sim.setpoint(), 700);
}
