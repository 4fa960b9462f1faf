#include "logger/test_setup_record.h"
#include "support/test_environment.h"

#include "expected_bytes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TestSetupRecord sampleSetup()
{
    TestSetupRecord s;
    s.pointCount = 6;
    s.stabilityReadings = 10;
    s.readingsAfterStability = 3;
    s.intervalIndex = 4;
    s.setpointChannel = 2;
    s.referenceChannel = 5;
    s.referenceStandardCode = 3;
    s.referenceUnitsCode = 1;
    // The seventh text belongs to no point and is not saved; the sixth is cut.
    s.setpointTexts = {"10.0", "20.0", "30.0", "40.0", "50.0", "100.123456789", "stale"};
    s.parkWhenFinished = true;
    s.manualSetpoints = false;
    s.useDefaultFormats = true;
    s.spreadTolerance = "0.5";
    s.offsetLimit = "0.25";
    s.parkingTemperature = "25.0";
    return s;
}

// sampleSetup() as it reads back: codes not read, texts of the 6 points only.
TestSetupRecord sampleAsRead()
{
    TestSetupRecord s = sampleSetup();
    s.referenceStandardCode = 0;
    s.referenceUnitsCode = 0;
    s.setpointTexts = {"10.0", "20.0", "30.0", "40.0", "50.0", "100.123456"};
    return s;
}

QByteArray currentBytes()
{
    ExpectedBytes b(2720);
    const qint32 ints[] = {6, 10, 3, 4, 2, 5, 3, 0, 1};
    for (int i = 0; i < 9; ++i)
        b.int32(i * 4, ints[i]);
    const char* texts[] = {"10.0", "20.0", "30.0", "40.0", "50.0", "100.123456"};
    for (int i = 0; i < 6; ++i)
        b.text(204 + i * 11, texts[i]);
    b.byte(546, 1);
    b.byte(547, 0);
    b.byte(548, 1);
    b.text(697, "0.5");
    b.text(798, "0.25");
    b.text(899, "25.0");
    return b.bytes;
}

QByteArray olderBytes()
{
    ExpectedBytes b(2608);
    const qint32 ints[] = {6, 10, 3, 4, 2, 5};
    for (int i = 0; i < 6; ++i)
        b.int32(i * 4, ints[i]);
    const char* texts[] = {"10.0", "20.0", "30.0", "40.0", "50.0", "100.123456"};
    for (int i = 0; i < 6; ++i)
        b.text(204 + i * 11, texts[i]);
    b.byte(436, 1);
    b.byte(437, 0);
    b.byte(438, 1);
    b.text(587, "0.5");
    b.text(688, "0.25");
    b.text(789, "25.0");
    return b.bytes;
}

class SetupFileTest : public ProgramTest {
protected:
    QString path(const QString& name) const { return QDir(testExecutableFolder()).filePath(name); }
};

TEST_F(SetupFileTest, WritesEveryFieldAtItsOffset)
{
    const QByteArray written = writeTestSetupRecord(sampleSetup());
    ASSERT_EQ(written.size(), 2720);
    const QByteArray expected = currentBytes();
    for (int i = 0; i < written.size(); ++i)
        ASSERT_EQ(quint8(written[i]), quint8(expected[i])) << "first difference at offset " << i;
}

TEST_F(SetupFileTest, RoundTripThroughAFile)
{
    const QString file = path("default.tsu");
    QString error;
    ASSERT_TRUE(writeTestSetupFile(file, sampleSetup(), &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), 2720);
    const auto read = readTestSetupFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == sampleAsRead());

    // Saving again replaces the file, it does not grow.
    TestSetupRecord other = sampleAsRead();
    other.manualSetpoints = true;
    other.setpointTexts[0] = "-40";
    ASSERT_TRUE(writeTestSetupFile(file, other));
    EXPECT_EQ(QFileInfo(file).size(), 2720);
    EXPECT_TRUE(*readTestSetupFile(file) == other);
}

TEST_F(SetupFileTest, StoredCountsAreLimitedToTheirRanges)
{
    struct Case {
        qint32 points, s, r;
        qint32 expectedPoints, expectedS, expectedR;
    };
    const Case cases[] = {
        {40, 1, 25, 30, 2, 20},
        {30, 20, 20, 30, 20, 20},
        {6, 10, 3, 6, 10, 3},
        {0, -5, 2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        ExpectedBytes b(2720);
        b.int32(0, c.points);
        b.int32(4, c.s);
        b.int32(8, c.r);
        for (int i = 0; i < 31; ++i)
            b.text(204 + i * 11, "sp" + QByteArray::number(i + 1));
        const auto read = readTestSetupRecord(b.bytes);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->pointCount, c.expectedPoints) << c.points;
        EXPECT_EQ(read->stabilityReadings, c.expectedS) << c.s;
        EXPECT_EQ(read->readingsAfterStability, c.expectedR) << c.r;
        // Only the texts of the points; the slots after them are not read.
        ASSERT_EQ(read->setpointTexts.size(), c.expectedPoints);
        EXPECT_EQ(read->setpointTexts.last(), "sp" + QString::number(c.expectedPoints));
    }
}

TEST_F(SetupFileTest, TheOlderFormReadsLikeTheCurrentOne)
{
    const auto older = readTestSetupRecord(olderBytes());
    ASSERT_TRUE(older.has_value());
    EXPECT_TRUE(*older == sampleAsRead());
    EXPECT_TRUE(*older == *readTestSetupRecord(currentBytes()));
}

TEST_F(SetupFileTest, OnlyTheTwoExactSizesAreRead)
{
    // A cut current file holds a whole older record's worth of bytes, but not its
    // layout: read as one, it would give manual setpoints and empty tolerances.
    const QByteArray damaged[] = {
        currentBytes().left(2719), currentBytes().left(2609), currentBytes() + '\0',
        olderBytes() + '\0',       olderBytes().left(2607),   QByteArray(),
        QByteArray(4096, '\0'),
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(readTestSetupRecord(bytes).has_value());
    }
}

TEST_F(SetupFileTest, TheOlderFormHoldsOnlyTwentyOneSetpoints)
{
    ExpectedBytes b(2608);
    b.int32(0, 25);
    for (int i = 0; i < 21; ++i)
        b.text(204 + i * 11, "sp" + QByteArray::number(i + 1));
    b.byte(436, 1); // park, right after the last slot
    const auto read = readTestSetupRecord(b.bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->pointCount, 25);
    ASSERT_EQ(read->setpointTexts.size(), 21);
    EXPECT_EQ(read->setpointTexts.last(), "sp21");
    EXPECT_TRUE(read->parkWhenFinished);
}

TEST_F(SetupFileTest, UnreadableFilesGiveNothing)
{
    EXPECT_FALSE(readTestSetupFile(path("missing.tsu")));

    QString error;
    EXPECT_FALSE(writeTestSetupFile(path("gone/x.tsu"), sampleSetup(), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
