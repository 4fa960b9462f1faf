#include "logger/channel_result_record.h"
#include "logger/result_data_file.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "support/test_environment.h"
#include "expected_bytes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A record with a distinct value in every field and in the first and last entry
// of every array, so that a field at a wrong offset or stride shows.
ChannelResultRecord sampleRecord()
{
    ChannelResultRecord r;
    r.referenceReadings[0] = "99.871";
    r.referenceReadings[19] = "99.870";
    r.rawStandardReadings[0] = "138.5055";
    r.rawStandardReadings[19] = "138.5050";
    r.offsetFlags[0] = 1;
    r.offsetFlags[19] = 1;
    r.spreadFlags[1] = 1;
    r.spreadFlags[19] = 1;
    r.channelReadings[0] = "99.883";
    r.channelReadings[19] = "99.880";
    r.runStates[0] = 2;
    r.runStates[19] = -1;
    r.standardDeviations[1] = "100.02";
    r.standardDeviations[19] = "sd19";
    r.comparisonFileName = "/data/Run 1.mpf";
    r.comments = "after repair";
    r.testMemo = QString(300, 'm'); // cut to 255
    r.reservedTexts[0] = "r0";
    r.reservedTexts[2] = "r2";
    r.referenceMeans[0] = "-1000";
    r.referenceMeans[19] = "99.872";
    r.channelMeans[0] = "99.884";
    r.channelMeans[19] = "99.881";
    r.setpoints[0] = "100.00";
    r.setpoints[19] = "50.00";
    r.testTexts[0] = "PRT-100";
    r.testTexts[1] = "JOB 7";
    r.testTexts[25] = QString::fromUtf8("25 °C");
    r.testTexts[49] = "t49";
    r.channelName = "3 Dravenor Thermometer A"; // cut to 20
    r.readingCount = "3";
    r.reservedReal = 1.5f;
    r.coefficientTexts[0] = "c0";
    r.coefficientTexts[49] = "100.02";
    r.coefficientTexts[50] = "c50";
    r.scanReals[0] = 0.25f;
    r.scanReals[19] = 19.5f;
    r.scanReals[20] = -2.5f;
    r.longTexts[0] = "l0";
    r.longTexts[4] = "l4";
    r.referenceSerialNumber = "REF-001";
    r.unitSerialNumber = "A/B:1";
    r.deviceType = 10;
    r.testSettingsTexts = {"0", "0", "comment 1", "", "", "", "", "comment 6", "0.5", "0.25", "0"};
    r.dateTime = dayCountFromDateTime(2026, 12, 14, 10, 0, 0);
    r.referenceCoefficientTexts = {"3.9083E-3", "-5.775E-7", "0", "100"};
    r.reservedInteger = 7;
    return r;
}

// Offsets of the fields both layouts hold.
struct SharedOffsets {
    int referenceMeans, channelMeans, setpoints, channelName, readingCount, reservedReal,
        coefficientTexts, scanReals, longTexts, referenceSerial, unitSerial, deviceType,
        testSettings, dateTime, referenceCoefficients, reservedInteger;
};
constexpr SharedOffsets currentOffsets {3336, 3756, 4176, 7146, 7167, 7188, 7192, 8264,
                                        8348, 9628, 9679, 9732, 9736, 9968, 9976, 10060};
constexpr SharedOffsets olderOffsets {1380, 1800, 2220, 2640, 2661, 2684, 2688, 3760,
                                      3844, 5124, 5175, 5228, 5232, 5464, 5472, 5556};

void placeShared(ExpectedBytes& b, const SharedOffsets& at)
{
    // 0 to 1379: the same in both layouts.
    b.text(0, "99.871");
    b.text(0 + 19 * 21, "99.870");
    b.text(420, "138.5055");
    b.text(420 + 19 * 21, "138.5050");
    b.byte(840, 1);
    b.byte(840 + 19, 1);
    b.byte(860 + 1, 1);
    b.byte(860 + 19, 1);
    b.text(880, "99.883");
    b.text(880 + 19 * 21, "99.880");
    b.int32(1300, 2);
    b.int32(1300 + 19 * 4, -1);

    b.text(at.referenceMeans, "-1000");
    b.text(at.referenceMeans + 19 * 21, "99.872");
    b.text(at.channelMeans, "99.884");
    b.text(at.channelMeans + 19 * 21, "99.881");
    b.text(at.setpoints, "100.00");
    b.text(at.setpoints + 19 * 21, "50.00");
    b.text(at.channelName, "3 Dravenor Thermomet");
    b.text(at.readingCount, "3");
    b.real4(at.reservedReal, 1.5f);
    b.text(at.coefficientTexts, "c0");
    b.text(at.coefficientTexts + 49 * 21, "100.02");
    b.text(at.coefficientTexts + 50 * 21, "c50");
    b.real4(at.scanReals, 0.25f);
    b.real4(at.scanReals + 19 * 4, 19.5f);
    b.real4(at.scanReals + 20 * 4, -2.5f);
    b.text(at.longTexts, "l0");
    b.text(at.longTexts + 4 * 256, "l4");
    b.text(at.referenceSerial, "REF-001");
    b.text(at.unitSerial, "A/B:1");
    b.int32(at.deviceType, 10);
    const char* settings[] = {"0", "0", "comment 1", "", "", "", "", "comment 6", "0.5", "0.25", "0"};
    for (int i = 0; i < 11; ++i)
        b.text(at.testSettings + i * 21, settings[i]);
    b.real8(at.dateTime, dayCountFromDateTime(2026, 12, 14, 10, 0, 0));
    const char* coefficients[] = {"3.9083E-3", "-5.775E-7", "0", "100"};
    for (int i = 0; i < 4; ++i)
        b.text(at.referenceCoefficients + i * 21, coefficients[i]);
    b.int32(at.reservedInteger, 7);
}

QByteArray currentBytes()
{
    ExpectedBytes b(10064);
    placeShared(b, currentOffsets);
    b.text(1380 + 1 * 21, "100.02");
    b.text(1380 + 19 * 21, "sd19");
    b.text(1800, "/data/Run 1.mpf");
    b.text(2056, "after repair");
    b.text(2312, QByteArray(255, 'm'));
    b.text(2568, "r0");
    b.text(2568 + 2 * 256, "r2");
    b.text(4596, "PRT-100");
    b.text(4596 + 1 * 51, "JOB 7");
    b.text(4596 + 25 * 51, "25 \xB0" "C");
    b.text(4596 + 49 * 51, "t49");
    return b.bytes;
}

QByteArray olderBytes()
{
    ExpectedBytes b(5560);
    placeShared(b, olderOffsets);
    return b.bytes;
}

class ResultRecordTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setLocaleFormats(LocaleFormats {});
    }
    QString path(const QString& name) const { return QDir(testExecutableFolder()).filePath(name); }
};

TEST_F(ResultRecordTest, WritesEveryFieldAtItsOffset)
{
    const QByteArray written = writeChannelResultRecord(sampleRecord());
    ASSERT_EQ(written.size(), 10064);
    const QByteArray expected = currentBytes();
    for (int i = 0; i < written.size(); ++i)
        ASSERT_EQ(quint8(written[i]), quint8(expected[i])) << "first difference at offset " << i;
}

TEST_F(ResultRecordTest, ReadsTheCurrentRecordBack)
{
    ChannelResultRecord expected = sampleRecord();
    expected.testMemo = QString(255, 'm');
    expected.channelName = "3 Dravenor Thermomet";
    const auto read = readChannelResultRecord(currentBytes(), ResultRecordLayout::Current);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == expected);
    EXPECT_EQ(read->testTexts[25], QString::fromUtf8("25 °C"));
}

TEST_F(ResultRecordTest, ReadsTheOlderRecordIntoTheSameFields)
{
    ChannelResultRecord expected = sampleRecord();
    expected.channelName = "3 Dravenor Thermomet";
    // Fields the older record does not have, and the real it does not carry over.
    expected.standardDeviations = {};
    expected.comparisonFileName.clear();
    expected.comments.clear();
    expected.testMemo.clear();
    expected.reservedTexts = {};
    expected.testTexts = {};
    expected.scanReals[20] = 0;
    const auto read = readChannelResultRecord(olderBytes(), ResultRecordLayout::Older);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == expected);
    EXPECT_EQ(read->setpoints[0], "100.00");
    EXPECT_EQ(read->channelMeans[19], "99.881");
}

TEST_F(ResultRecordTest, ShortRecordsAreReportedNotReadPast)
{
    EXPECT_FALSE(readChannelResultRecord(currentBytes().left(10063), ResultRecordLayout::Current));
    EXPECT_FALSE(readChannelResultRecord(olderBytes().left(5559), ResultRecordLayout::Older));
    EXPECT_FALSE(readChannelResultRecord({}, ResultRecordLayout::Current));

    const QByteArray two = currentBytes() + currentBytes();
    const auto whole = readChannelResultRecords(two, ResultRecordLayout::Current);
    EXPECT_EQ(whole.records.size(), 2u);
    EXPECT_FALSE(whole.truncated);

    const auto cut = readChannelResultRecords(two + QByteArray(100, 'x'), ResultRecordLayout::Current);
    EXPECT_EQ(cut.records.size(), 2u);
    EXPECT_TRUE(cut.truncated);

    const auto older = readChannelResultRecords(olderBytes() + olderBytes().left(10),
                                                ResultRecordLayout::Older);
    EXPECT_EQ(older.records.size(), 1u);
    EXPECT_TRUE(older.truncated);

    const auto empty = readChannelResultRecords({}, ResultRecordLayout::Older);
    EXPECT_TRUE(empty.records.empty());
    EXPECT_FALSE(empty.truncated);
}

TEST_F(ResultRecordTest, FileNamesFollowChannelAndSerial)
{
    struct Case {
        int channel;
        QString name;
        std::optional<QString> serial;
        QString expected;
    };
    const QString base = "/results/Block1";
    const Case cases[] = {
        {1, "1 Julabo Proc Var", QString("SN 17"), "/results/Block1-1-1 Julabo Proc Var-SN 17.qrx"},
        {2, "2 PRT", std::nullopt, "/results/Block1-2-2 PRT- None.qrx"},
        {2, "2 PRT", QString(), "/results/Block1-2-2 PRT-.qrx"},
        {3, "3 PRT", QString("A/B:1"), "/results/Block1-3-3 PRT-A_B_1.qrx"},
        {4, "4 PRT", QString("\\/:*?\"<>|"), "/results/Block1-4-4 PRT-_________.qrx"},
        // The channel name is cleaned too: a "/" in it would name another folder.
        {5, "5 Bath 1/2: T<a>", QString("S5"), "/results/Block1-5-5 Bath 1_2_ T_a_-S5.qrx"},
        {6, QString("6 Tab\tName"), QString("S6"), "/results/Block1-6-6 Tab_Name-S6.qrx"},
        // Only the 20 characters the record holds.
        {11, "11 Dravenor Thermometer A", QString("X"),
         "/results/Block1-11-11 Dravenor Thermome-X.qrx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultFileName(base, c.channel, c.name, c.serial), c.expected) << c.name.toStdString();
}

TEST_F(ResultRecordTest, EachPointAppendsOneRecord)
{
    const QString file = path("Block1-1-PRT-S1.qrx");
    for (const char* setpoint : {"10.00", "20.00", "30.00"}) {
        ChannelResultRecord record = sampleRecord();
        record.setpoints[0] = setpoint;
        QString error;
        ASSERT_TRUE(appendResultRecord(file, record, &error)) << error.toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto read = readChannelResultRecords(f.readAll(), ResultRecordLayout::Current);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_FALSE(read.truncated);
    EXPECT_EQ(read.records[0].setpoints[0], "10.00");
    EXPECT_EQ(read.records[1].setpoints[0], "20.00");
    EXPECT_EQ(read.records[2].setpoints[0], "30.00");
}

TEST_F(ResultRecordTest, APartialRecordAtTheEndIsReplacedByTheNextOne)
{
    const QString file = path("cut.qrx");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(currentBytes() + QByteArray(300, 'x'));
    }
    ChannelResultRecord second = sampleRecord();
    second.setpoints[0] = "200.00";
    ASSERT_TRUE(appendResultRecord(file, second));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.size(), 2 * 10064);
    const auto read = readChannelResultRecords(bytes, ResultRecordLayout::Current);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1].setpoints[0], "200.00");
}

TEST_F(ResultRecordTest, AFileThatCannotBeCreatedIsReported)
{
    const QString file = path("missing folder/x.qrx");
    QString error;
    EXPECT_FALSE(appendResultRecord(file, sampleRecord(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
