/*
 * Drives the datalogger window through scans and completed points, then checks what the points
 * leave on disk: result files, the comparison file and screen captures. A test prepares devices
 * and grid cells first, calls start(), and then ends a point either with completePoint() or with a
 * scan, BitBtn3Click and a tick. The files are read back and compared with the expected texts.
 * Grid rows and result file numbers count channels from 1, while ChannelRecords counts them from
 * 0, so channel 3 is ChannelRecords[2].
 */
#include "test_run_support.h"

#include "logger/channel_result_record.h"
#include "logger/store_file.h"

#include "platform/screen_grabber.h"

#include <QFileInfo>

namespace {

class PointResultsTest : public TestRunTest {
protected:
    std::vector<ChannelResultRecord> records(const QString& fileName) const
    {
        // Going through the record reader lets the tests compare decoded fields instead of byte
        // positions in the file.
        return readChannelResultRecords(fileBytes(fileName), ResultRecordLayout::Current).records;
    }
};

TEST_F(PointResultsTest, EveryCompletedPointAppendsOneRecordPerChannel)
{
    setStability(2, 2);
    setPoints({QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50")});
    datalogger->StringGrid1->setCell(1, 3, QStringLiteral("UUT-9"));
    datalogger->StringGrid1->setCell(2, 3, QStringLiteral("Pt100"));
    start();
    for (int point = 0; point < 3; ++point)
        completePoint();
    EXPECT_EQ(point(), QStringLiteral("Test Complete"));

    const auto bath = records(resultFile(1));
    // One record for each setpoint, in the order they ran: indexes 0, 1 and 2 hold the points at
    // 30, 40 and 50.
    ASSERT_EQ(bath.size(), 3u);
    EXPECT_EQ(bath[1].setpoints[0], QStringLiteral("40.000000"));
    EXPECT_EQ(bath[1].channelName, QStringLiteral("1 Bath  Setpoint COM"));
    // A point completes with its means over R readings.
    EXPECT_EQ(bath[1].readingCount, QStringLiteral("2"));
    EXPECT_EQ(bath[1].referenceMeans[0], QStringLiteral("40.000000"));
    EXPECT_EQ(bath[1].runStates[1], 2);

    const auto unit = records(resultFile(3, QStringLiteral("UUT-9")));
    ASSERT_EQ(unit.size(), 3u);
    EXPECT_EQ(unit[2].unitSerialNumber, QStringLiteral("UUT-9"));
    EXPECT_EQ(unit[2].deviceType, 10);
    EXPECT_EQ(unit[2].channelMeans[0], QStringLiteral("20.500000"));
    EXPECT_EQ(unit[2].testSettingsTexts[8], datalogger->Edit2->text());

    // The raw standard reading of every scan of the point, newest first; older
    // entries of a point are empty, as it began with an empty history.
    EXPECT_EQ(unit[1].rawStandardReadings[0], QStringLiteral("40.000000"));
    // Entries 0 to 3 filled and entry 4 empty mean that the point took four scans under
    // setStability(2, 2), while readingCount above is 2.
    EXPECT_EQ(unit[1].rawStandardReadings[3], QStringLiteral("40.000000"));
    EXPECT_TRUE(unit[1].rawStandardReadings[4].isEmpty());
    // The last point closed the data block.
    EXPECT_TRUE(datalogger->StoreFileBase.isEmpty());
    EXPECT_EQ(datalogger->Memo1->lines().at(3), resultFile(3, QStringLiteral("UUT-9")));
}

TEST_F(PointResultsTest, AFileThatCannotBeWrittenIsReportedOnceAndTheOthersAreWritten)
{
    setStability(2, 2);
    start();
    // One scan is too few to complete the point by itself here, so the button and the tick below
    // end it early.
    scan();
    // Channel 2's result file cannot be created: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(resultFile(2)));
    datalogger->BitBtn3Click();
    tick();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("error")).size(), 1u);
    EXPECT_EQ(records(resultFile(1)).size(), 1u);
    // Channel 3 comes after the blocked channel 2, so its record shows that the writing went on
    // past the failure.
    EXPECT_EQ(records(resultFile(3)).size(), 1u);
    // The point still moved on with fresh records.
    EXPECT_EQ(datalogger->CurrentPoint, 1);
    // Channel 3's record is reset as well: a failed file elsewhere does not hold back the move to
    // the next point.
    EXPECT_EQ(datalogger->ChannelRecords[2].runStates[0], -1);
}

TEST_F(PointResultsTest, FileNamesTakeTheSerialOfTheChannelsOwnRowAndAreCleaned)
{
    // Eleven readout channels named alike: "3 Fake 1  A0 COM4" is contained in
    // "13 Fake 1  A0 COM4", yet each takes its own row's serial.
    for (int i = 0; i < 10; ++i)
        readout->addRow(QStringLiteral("A0"), QStringLiteral("20"));
    // Row 1 of the readout is channel 3, so row 3 is channel 5. Its name carries a slash to test
    // the cleaning of channel names as well as serials.
    readout->StringGrid1->setCell(0, 3, QStringLiteral("A/B"));
    datalogger->CollectDeviceReadings();
    // The ten added rows join the three channels that were there before.
    ASSERT_EQ(datalogger->liveChannelCount(), 13);
    datalogger->StringGrid1->setCell(1, 3, QStringLiteral("SN-3"));
    datalogger->StringGrid1->setCell(1, 5, QStringLiteral("A/B:1"));
    datalogger->StringGrid1->setCell(1, 13, QStringLiteral("SN-13"));
    start();
    scan();
    datalogger->BitBtn3Click();
    tick();

    // The first memo line is not a path. Without it, written[n] belongs to channel n + 1.
    const QStringList written = datalogger->Memo1->lines().toStringList().mid(1);
    ASSERT_EQ(written.size(), 13);
    EXPECT_EQ(QFileInfo(written[2]).fileName(), QStringLiteral("Block-3-3 Fake 1  A0 COM4-SN-3.qrx"));
    // Each refused character becomes one underscore, in the name and in the serial: A/B:1 gives
    // A_B_1.
    EXPECT_EQ(QFileInfo(written[4]).fileName(), QStringLiteral("Block-5-5 Fake 1  A_B COM4-A_B_1.qrx"));
    EXPECT_EQ(QFileInfo(written[12]).fileName(), QStringLiteral("Block-13-13 Fake 1  A0 COM4-SN-13.qrx"));
    // An empty serial keeps its dash, which leaves "-.qrx" at the end. This differs from a channel
    // missing from the grid, which ends in "- None.qrx".
    EXPECT_EQ(QFileInfo(written[0]).fileName(), QStringLiteral("Block-1-1 Bath  Setpoint COM-.qrx"));
    for (const QString& name : written)
        EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
    // Start warned about the characters it replaces.
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("information")).contains(
        QStringLiteral("Invalid characters (\\ / : * ? \" < > | ) in Serial Number A/B:1 replaced with _ in QRX filename")));
}

TEST_F(PointResultsTest, AChannelGoneFromTheGridIsNamedWithoutSerial)
{
    start();
    scan();
    // The readout goes away only after a scan has given channel 3 a record, so the point still has
    // something to write for it. The collection that follows takes its row out of the grid.
    delete readout;
    datalogger->CollectDeviceReadings();
    datalogger->BitBtn3Click();
    tick();
    EXPECT_TRUE(datalogger->Memo1->lines().at(3).endsWith(QStringLiteral("- None.qrx")));
}

TEST_F(PointResultsTest, TheComparisonFileComparesEveryUnitWithTheReference)
{
    // The added row becomes channel 4, which is why the serial goes into grid row 4.
    readout->addRow(QStringLiteral("B0"), QStringLiteral("30.012"));
    datalogger->CollectDeviceReadings();
    datalogger->StringGrid1->setCell(1, 4, QStringLiteral("SN4"));
    setStability(2, 2);
    setPoints({QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50")});
    start();
    ASSERT_EQ(datalogger->ComparisonFileName, blockBase() + QStringLiteral(".mpf"));
    for (int point = 0; point < 3; ++point)
        completePoint();

    const QStringList lines =
        QString::fromLatin1(fileBytes(datalogger->ChannelRecords.front().comparisonFileName)).split(QStringLiteral("\r\n"));
    // Two heading lines, three points and the empty text after the last line end make six.
    ASSERT_EQ(lines.size(), 6) << lines.join(QStringLiteral("|")).toStdString();
    // Channel 3 has no serial, so its heading ends in the space that would come before one.
    EXPECT_EQ(lines[0], QStringLiteral("\t\t") + padColumn(QStringLiteral("Value 1 ")) + QStringLiteral("\t\t")
                            + padColumn(QStringLiteral("Value 2 SN4")) + QStringLiteral("\t\t"));
    // The difference is unit minus reference: 20.5 - 30 = -9.5, written with a leading zero as
    // -09.500000.
    EXPECT_TRUE(lines[2].startsWith(padColumn(QStringLiteral("30")) + u'\t' + padColumn(QStringLiteral("30")) + u'\t'
                                    + padColumn(QStringLiteral("20.5")) + u'\t' + padColumn(QStringLiteral("-09.500000"))))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[4].startsWith(padColumn(QStringLiteral("50"))));
    EXPECT_TRUE(lines[5].isEmpty());
}

TEST_F(PointResultsTest, AnIndicatorTakesTheMeanOfTheChannelBeforeIt)
{
    // Row 1 of the readout is channel 3, so the renamed channel is records[2] and the one before
    // it is records[1].
    readout->StringGrid1->setCell(0, 1, QStringLiteral("Indicator"));
    datalogger->CollectDeviceReadings();
    start();
    scan();
    scan();
    const auto& records = datalogger->ChannelRecords;
    EXPECT_EQ(records[2].standardDeviations[1], records[1].channelMeans[0]);
    EXPECT_EQ(records[2].coefficientTexts[49], records[1].channelMeans[0]);
    EXPECT_EQ(datalogger->Label80->caption(), records[1].channelMeans[0]);
    // A channel that is not an indicator leaves this field empty.
    EXPECT_TRUE(records[0].standardDeviations[1].isEmpty());
}

// A plain picture in place of the desktop.
class PlainScreen : public ScreenGrabber {
public:
    ScreenGrab grab() override
    {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return {image, {}};
    }
};

TEST_F(PointResultsTest, EveryCompletedPointIsCapturedWhenAskedAtStart)
{
    // The call hands back the grabber it replaces. It is kept so that it can be put back below, or
    // later tests would go on with the plain picture.
    std::unique_ptr<ScreenGrabber> real = setScreenGrabber(std::make_unique<PlainScreen>());
    datalogger->CheckBox6->setChecked(true);
    start();
    // Unticking during the run changes nothing: the choice is taken at Start.
    datalogger->CheckBox6->setChecked(false);
    scan();
    datalogger->BitBtn3Click();
    tick();
    setScreenGrabber(std::move(real));

    // The pattern leaves the end of the name open, as it is not fixed in advance.
    const QStringList captures =
        QDir(testExecutableFolder()).entryList({QStringLiteral("Block Screen Capture *.jpg")}, QDir::Files);
    EXPECT_EQ(captures.size(), 1) << captures.join(u',').toStdString();
    EXPECT_EQ(datalogger->PointReferenceText, QStringLiteral("30.000000"));
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());
}

} // namespace
