// The Additel 875 block's commands with their byte counts, the rows and units its
// replies give, the sentinels, the setpoint command and the model ranges.

#include "devices/blocks/additel875_protocol.h"
#include "locale_guard.h"

#include <QSet>
#include <gtest/gtest.h>

namespace Additel875 {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of RowReading. Without it a failed comparison would show raw bytes instead of row, value and
// unit.
void PrintTo(const RowReading& r, std::ostream* out)
{
    *out << "{" << r.row << ", " << r.value.toStdString() << ", " << r.unit.toStdString() << "}";
}
}

namespace {

using Additel875::RowReading;

const QString celsius = QStringLiteral("\u00B0C");

TEST(Additel875Test, CommandsGoOutWithTheirExactByteCounts)
{
    // Listed in step order, because the loop below uses the step as the index. The count includes
    // the CR LF: "MEAS:CH? PV" is 11 characters, so 13 bytes go out.
    const std::pair<const char*, int> commands[] = {
        {"*IDN?\r\n", 7}, {"TEMP:TARG?\r\n", 12}, {"MEAS:CONT?\r\n", 12}, {"MEAS:CH? PV\r\n", 13}, {"MEAS:TEMP?\r\n", 12}};
    // The bound comes from the protocol while the array is written out here, so a new poll command
    // needs its own entry in the array as well.
    for (int step = 0; step < Additel875::pollCommandCount; ++step) {
        EXPECT_EQ(Additel875::pollCommand(step), commands[step].first);
        EXPECT_EQ(Additel875::pollCommand(step).size(), commands[step].second);
    }
    // One past the last step gives an empty command rather than a repeat of the cycle.
    EXPECT_EQ(Additel875::pollCommand(5), QByteArray());
    // The identification once, then the cycle from step 1.
    for (bool pc : {false, true}) {
        QList<int> steps;
        // Each result is fed back in as the next current step. With pc set the steps run 1, 2, 3,
        // 4 and wrap to 1; without it they alternate between 1 and 2. Step 0, the identification,
        // does not come back.
        int step = 0;
        for (int i = 0; i < 6; ++i)
            steps << (step = Additel875::nextPollStep(step, pc));
        EXPECT_EQ(steps, (pc ? QList<int>{1, 2, 3, 4, 1, 2} : QList<int>{1, 2, 1, 2, 1, 2}));
    }
}

TEST(Additel875Test, TheUnitTableHoldsItsCodesInTheBlocksOrder)
{
    const QList<Additel875::UnitCode>& table = Additel875::unitCodes();
    // Fatal on a mismatch, because the loops below index the table up to entry 45.
    ASSERT_EQ(table.size(), 46);
    // Samples from across the table, each tied to its index. Entry 4 has the code 999 although its
    // neighbours are in the 1000s, so an index cannot be worked out from a code.
    const std::tuple<int, const char*, QString> entries[] = {
        {0, "1000", "K"},        {1, "1001", celsius},         {4, "999", "\u00B0Re"},
        {5, "1005", "\u00B0"},   {12, "1135", "?Pa"},          {23, "1147", "inH2O@4\u00B0C"},
        {31, "2001", "mtorr"},   {41, "2011", "kgf/m2"},
    };
    for (const auto& [index, code, text] : entries) {
        EXPECT_EQ(table[index].code, QLatin1String(code)) << index;
        EXPECT_EQ(table[index].text, text) << index;
    }
    QSet<QString> codes;
    for (int i = 0; i < 46; ++i) {
        // The last four entries, 42 to 45, are blank in both code and text; the 42 before them
        // must have both.
        EXPECT_EQ(table[i].code.isEmpty(), i >= 42) << i;
        EXPECT_EQ(table[i].text.isEmpty(), i >= 42) << i;
        if (i < 42)
            codes.insert(table[i].code);
    }
    // A set drops duplicates, so 42 members out of 42 insertions show that no code occurs twice.
    EXPECT_EQ(codes.size(), 42);
}

TEST(Additel875Test, RepliesFillTheRowsOfTheirStepWithUnitsAndSentinels)
{
    struct Case {
        int step;
        const char* line;
        QList<RowReading> rows;
    };
    // Each row has its own sentinels. Infinity of either sign gives -1001.00 in row 1, -1002 in
    // row 3, -1003 in row 4 and -1004.000 in row 5; nan gives -1000, -2001, -2002 and -2003.000 in
    // the same rows. Row 5 also tells a field that is no number, -2004, from nan. Ordinary values
    // are padded to two decimals, or three in row 5, and longer ones keep their digits: 25.5
    // becomes 25.50, while 25.020 stays.
    const Case cases[] = {
        {1, "25.00,1001\r\n", {{1, "25.00", celsius}}},
        // The unit is a whole field: 1000.00 is the value, 1001 the unit.
        {1, "1000.00,1001\r\n", {{1, "1000.00", celsius}}},
        {1, "1000,1001\r\n", {{1, "1000.00", celsius}}},
        {1, "25.00,x1001\r\n", {{1, "25.00", ""}}},
        {1, "25.00, 1002 \r\n", {{1, "25.00", "\u00B0F"}}},
        {1, "25.00,1000,1001\r\n", {{1, "25.00", "K"}}},
        {1, "-INFINITY,1001\r\n", {{1, "-1001.00", celsius}}},
        {1, "+Infinity,1001\r\n", {{1, "-1001.00", celsius}}},
        {1, "nan,1001\r\n", {{1, "-1000", celsius}}},
        {1, "----,1001\r\n", {{1, "-1000", celsius}}},
        {1, "25.5", {{1, "25.50", ""}}},
        {1, "\r\n", {{1, "-1000", ""}}},
        {2, "PV,24.98,1001\r\n", {{2, "24.98", celsius}}},
        {2, "24.98\r\n", {}},   // fewer fields than the step reads
        {3, "CH1,25.01,CH2,25.020,1001\r\n", {{3, "25.01", celsius}, {4, "25.020", celsius}}},
        {3, "CH1,nan,CH2,INFINITY,1001\r\n", {{3, "-2001", celsius}, {4, "-1003", celsius}}},
        {3, "CH1,-Infinity,CH2,NaN,1001\r\n", {{3, "-1002", celsius}, {4, "-2002", celsius}}},
        {3, "CH1,25.01,CH2\r\n", {{3, "25.01", ""}}},
        {4, "REF,1001,24.997\r\n", {{5, "24.997", ""}}},
        {4, "REF,1001,24.99\r\n", {{5, "24.990", ""}}},
        {4, "REF,1001,nan\r\n", {{5, "-2003.000", ""}}},
        {4, "REF,1001,-INFINITY\r\n", {{5, "-1004.000", ""}}},
        {4, "REF,1001,open\r\n", {{5, "-2004", ""}}},
        {0, "Additel,ADT875-660,123,1.02\r\n", {}},
        // One line only: what follows its LF belongs to no field.
        {1, "25.00\n,1001\r\n", {{1, "25.00", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Additel875::readingsOfReply(c.step, QLatin1String(c.line)), c.rows) << c.line;
}

TEST(Additel875Test, ReceivedNumbersTakeTheLocaleSeparator)
{
    // The comma is now the decimal separator as well as the separator of the reply's fields. The
    // reply must still be split at its commas first and only the finished value converted:
    // "25.00,1001" gives "25,00" with its unit. Numeric sentinels are converted too, so -1001.00
    // reads "-1001,00".
    LocaleGuard comma(QLatin1Char(','));
    EXPECT_EQ(Additel875::readingsOfReply(1, "25.00,1001\r\n"), (QList<RowReading>{{1, "25,00", celsius}}));
    EXPECT_EQ(Additel875::readingsOfReply(1, "-INFINITY,1001\r\n"), (QList<RowReading>{{1, "-1001,00", celsius}}));
    EXPECT_EQ(Additel875::readingsOfReply(3, "CH1,25.01,CH2,25.02,1001\r\n"),
              (QList<RowReading>{{3, "25,01", celsius}, {4, "25,02", celsius}}));
    EXPECT_EQ(Additel875::readingsOfReply(4, "REF,1001,nan\r\n"), (QList<RowReading>{{5, "-2003,000", ""}}));
    EXPECT_EQ(Additel875::readingsOfReply(4, "REF,1001,24.997\r\n"), (QList<RowReading>{{5, "24,997", ""}}));
}

TEST(Additel875Test, ASetpointGoesOutAsANumberWithAPointOrNotAtAll)
{
    EXPECT_EQ(Additel875::setpointCommand(QStringLiteral("150")), "TEMP:STAT:CONT 150,1001\r\n");
    EXPECT_EQ(Additel875::setpointCommand(QStringLiteral(" -37.5 ")), "TEMP:STAT:CONT -37.5,1001\r\n");
    // The longest number accepted has 78 digits. "TEMP:STAT:CONT " takes 15 bytes and ",1001" with
    // CR LF takes 7, so 15 + 78 + 7 makes exactly 100.
    const QString longest = QStringLiteral("1") + QString(77, QLatin1Char('0'));
    // Fatal on a refusal, because the next line dereferences the result.
    ASSERT_TRUE(Additel875::setpointCommand(longest).has_value());
    EXPECT_EQ(Additel875::setpointCommand(longest)->size(), 100);
    // The refused texts are an empty one, a word, a number followed by a line end and a second
    // command, and a number of 79 digits, which would make 101 bytes. The third shows that the
    // whole text must be a number, not just its beginning.
    for (const QString& text : {QString(), QStringLiteral("abc"), QStringLiteral("37.5,1001\r\nTEMP:STAT:CONT 900"),
                                QStringLiteral("1") + QString(78, QLatin1Char('0'))})
        EXPECT_FALSE(Additel875::setpointCommand(text).has_value()) << text.toStdString();

    LocaleGuard comma(QLatin1Char(','));
    // The user types with the locale's separator, but the block gets a point. Under this locale a
    // typed point is refused rather than read as a separator.
    EXPECT_EQ(Additel875::setpointCommand(QStringLiteral("37,5")), "TEMP:STAT:CONT 37.5,1001\r\n");
    EXPECT_FALSE(Additel875::setpointCommand(QStringLiteral("37.5")).has_value());
}

TEST(Additel875Test, TheIdentificationNamesTheModelRange)
{
    struct Case {
        const char* identification;
        const char* limit;   // none: no model found
        QString range;
    };
    // The limit is looked for in the whole identification, not only in the model field, which is
    // why a serial number holding 155 matters. The last two cases hold none of the three limits
    // and give no model.
    const Case cases[] = {
        {"Additel,ADT875-155,875A001,1.02", "155", "-40\u00B0C to 155\u00B0C"},
        {"Additel,ADT875-350,875A001,1.02", "350", "33\u00B0C to 350\u00B0C"},
        {"Additel,ADT875-660,875A001,1.02", "660", "33\u00B0C to 660\u00B0C"},
        // Tested in the order 155, 350, 660: a later one found decides.
        {"Additel,ADT875-660,875A155,1.02", "660", "33\u00B0C to 660\u00B0C"},
        {"Additel,ADT875-115,875A001,1.02", nullptr, {}},
        {"Additel,ADT875,875A001,1.02", nullptr, {}},
    };
    for (const Case& c : cases) {
        const std::optional<Additel875::ModelRange> model = Additel875::modelRange(QLatin1String(c.identification));
        // Checks presence for both kinds of case at once; the cases without a model then stop
        // here, as there is no range to read.
        ASSERT_EQ(model.has_value(), c.limit != nullptr) << c.identification;
        if (!model)
            continue;
        EXPECT_EQ(model->upperLimit, QLatin1String(c.limit));
        EXPECT_EQ(model->rangeText, c.range);
    }
}

}
