#include "logger/comparison_file.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray blanks(int count) { return QByteArray(count, ' '); }
QByteArray pad(const QByteArray& text) { return text + blanks(qMax(0, 20 - int(text.size()))); }

// A setpoint channel, its process value, the reference (row 3) and two
// thermometers; only the thermometers are compared.
std::vector<ChannelResultRecord> testChannels()
{
    std::vector<ChannelResultRecord> records(5);
    const char* names[] = {"1 Julabo SetPoint", "1 Julabo Proc Var", "2 Reference PRT",
                           "3 Thermometer A", "4 Thermometer B"};
    for (int i = 0; i < 5; ++i)
        records[std::size_t(i)].channelName = names[i];
    return records;
}

void setPoint(std::vector<ChannelResultRecord>& records, const QString& setpoint,
              const QString& referenceMean, const QString& meanA, const QString& meanB)
{
    for (ChannelResultRecord& r : records) {
        r.setpoints[0] = setpoint;
        r.referenceMeans[0] = referenceMean;
    }
    records[3].channelMeans[0] = meanA;
    records[4].channelMeans[0] = meanB;
}

const std::vector<std::optional<QString>> serials {QString("J1"), QString("J1"), QString("R9"),
                                                   QString("S-100"), std::nullopt};

const QByteArray expectedHeader =
    "\t\t" + pad("Value 1 S-100") + "\t\t" + pad("Value 2 ?") + "\t\t\r\n"
    + pad("SetPoint") + "\t" + pad("Reference") + "\t" + pad("Value 1") + "\t"
    + pad("Difference 1") + "\t" + pad("Value 2") + "\t" + pad("Difference 2") + "\t\r\n";

QByteArray line(const QByteArray& s, const QByteArray& r, const QByteArray& c1,
                const QByteArray& d1, const QByteArray& c2, const QByteArray& d2)
{
    return pad(s) + "\t" + pad(r) + "\t" + pad(c1) + "\t" + pad(d1) + "\t" + pad(c2) + "\t"
        + pad(d2) + "\t\r\n";
}

class ComparisonFileTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setLocaleFormats(LocaleFormats {});
        file = QDir(testExecutableFolder()).filePath("Run 1.mpf");
    }
    QByteArray fileBytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString file;
};

TEST_F(ComparisonFileTest, OnlyUnitsUnderTestAreCompared)
{
    const auto records = testChannels();
    EXPECT_EQ(comparedChannels(records, 3), (std::vector<int> {3, 4}));
    // Without a reference channel it is compared like any other channel.
    EXPECT_EQ(comparedChannels(records, 0), (std::vector<int> {2, 3, 4}));
    EXPECT_EQ(toWindows1252(comparisonHeader({QString("S-100"), std::nullopt})), expectedHeader);
}

TEST_F(ComparisonFileTest, ThreePointsGiveTheHeaderAndThreeLines)
{
    auto records = testChannels();
    setPoint(records, "100.00", "99.871", "99.883", "99.850");
    ASSERT_TRUE(appendComparisonLine(file, records, 3, serials));
    // Too few reference readings: the pattern of "-1000" gives whole numbers.
    setPoint(records, "50.00", "-1000", "50.010", "49.990");
    ASSERT_TRUE(appendComparisonLine(file, records, 3, serials));
    setPoint(records, "0.00", "0.002", "-0.010", "0.002");
    ASSERT_TRUE(appendComparisonLine(file, records, 3, serials));

    EXPECT_EQ(fileBytes(),
              expectedHeader + line("100", "99.871", "99.883", "00.012", "99.85", "-00.021")
                  + line("50", "-1000", "50.01", "1050", "49.99", "1050")
                  + line("0", "0.002", "-0.01", "-0.012", "0.002", "0.000"));
}

TEST_F(ComparisonFileTest, DecimalCommaIsReadAndWritten)
{
    LocaleFormats comma;
    comma.decimalSeparator = ',';
    setLocaleFormats(comma);
    auto records = testChannels();
    setPoint(records, "100,00", "99,871", "99,883", "99,871");
    const auto text = comparisonLine(records, {3, 4});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(toWindows1252(*text), line("100", "99,871", "99,883", "00,012", "99,871", "00,000"));
}

TEST_F(ComparisonFileTest, ALineThatCannotBeFormedWritesNothing)
{
    auto records = testChannels();
    setPoint(records, "100.00", "99.871", "", "99.850");
    EXPECT_FALSE(appendComparisonLine(file, records, 3, serials));
    EXPECT_FALSE(QFile::exists(file));

    setPoint(records, "100.00", "99.871", "99.883", "99.850");
    ASSERT_TRUE(appendComparisonLine(file, records, 3, serials));
    setPoint(records, "bad", "99.871", "99.883", "99.850");
    EXPECT_FALSE(appendComparisonLine(file, records, 3, serials));
    setPoint(records, "100.00", "99.871", "99.883", "n/a");
    EXPECT_FALSE(appendComparisonLine(file, records, 3, serials));
    // Every line in the file is whole.
    EXPECT_EQ(fileBytes(), expectedHeader + line("100", "99.871", "99.883", "00.012", "99.85", "-00.021"));
}

TEST_F(ComparisonFileTest, SerialsComeFromEachChannelsOwnRow)
{
    // "1 Bath" is contained in "11 Bath": each heading must still get its own serial.
    std::vector<ChannelResultRecord> records(2);
    records[0].channelName = "1 Bath";
    records[1].channelName = "11 Bath";
    for (ChannelResultRecord& r : records) {
        r.setpoints[0] = "1";
        r.referenceMeans[0] = "1";
        r.channelMeans[0] = "1";
    }
    ASSERT_TRUE(appendComparisonLine(file, records, 0, {QString("S1"), QString("S11")}));
    EXPECT_TRUE(fileBytes().startsWith("\t\t" + pad("Value 1 S1") + "\t\t" + pad("Value 2 S11") + "\t\t\r\n"));
}

TEST_F(ComparisonFileTest, AFileThatCannotBeOpenedIsReported)
{
    auto records = testChannels();
    setPoint(records, "100.00", "99.871", "99.883", "99.850");
    QString error;
    EXPECT_FALSE(appendComparisonLine(QDir(testExecutableFolder()).filePath("gone/x.mpf"), records,
                                      3, serials, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
