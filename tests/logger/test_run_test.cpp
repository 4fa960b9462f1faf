#include "test_run_support.h"

#include "logger/store_file.h"
#include "platform/number_text.h"

namespace {

TEST_F(TestRunTest, EachPointCompletesAfterSThenRReadingsWithinTolerance)
{
    struct Case {
        int s, r;
        int completingScan;
    };
    // Within tolerance from the first scan: stable at 2S - 1, complete at 2S + R - 2.
    // With R above S the mean over R readings is -1000 until R readings exist, so the
    // state falls back to 1 at every second scan until then.
    const Case cases[] = {{10, 3, 21}, {2, 2, 4}, {20, 2, 40}, {2, 20, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "S=" << c.s << " R=" << c.r);
        datalogger->SpeedButton1->click();
        setStability(c.s, c.r);
        blockName = QStringLiteral("Block S%1 R%2").arg(c.s).arg(c.r);
        start();
        ASSERT_EQ(point(), QStringLiteral("Point 1 of 2"));
        std::vector<int> states;
        int completedAt = 0;
        for (int n = 1; n <= 80 && !completedAt; ++n) {
            scan();
            if (datalogger->CurrentPoint == 1)
                completedAt = n;
            else
                states.push_back(state());
        }
        EXPECT_EQ(completedAt, c.completingScan);
        if (c.s == 10 && c.r == 3) {
            std::vector<int> expected(9, 0);
            expected.insert(expected.end(), 9, 1);
            expected.insert(expected.end(), 2, 2);
            EXPECT_EQ(states, expected);
        }
        EXPECT_DOUBLE_EQ(CurrentSetpoint, 40.0);
    }
}

TEST_F(TestRunTest, AReadingLeavingToleranceAfterStabilityFallsBackToPreStability)
{
    setStability(3, 5);
    start();
    std::vector<int> states;
    for (int n = 0; n < 5; ++n) {
        scan();
        states.push_back(state());
    }
    EXPECT_EQ(states, (std::vector<int>{0, 0, 1, 1, 2}));

    // One reading far off: the spread check fails, stability was reached, so 1, not 0.
    followSetpoint = false;
    bath->StringGrid1->setCell(1, 2, QStringLiteral("35"));
    scan();
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(datalogger->StabilityReached);
    // The off reading keeps the means off for S scans; state stays 1 throughout.
    bath->StringGrid1->setCell(1, 2, QStringLiteral("30"));
    scan();
    scan();
    EXPECT_EQ(state(), 1);
    // Back within tolerance: 1 until S - 1 earlier scans were 1, then 2 and on to complete.
    std::vector<int> after;
    while (datalogger->CurrentPoint == 0 && after.size() < 20) {
        scan();
        after.push_back(datalogger->CurrentPoint == 0 ? state() : 99);
    }
    // The off reading stays in the mean over R = 5 readings one scan longer than in
    // the mean over S = 3, so the first return to 2 falls back once more.
    EXPECT_EQ(after, (std::vector<int>{2, 1, 1, 2, 2, 2, 2, 99}));
}

TEST_F(TestRunTest, TheSetpointIsRoundedToTwoDecimalsBeforeItIsSentAndTested)
{
    setPoints({QStringLiteral("100.456"), QStringLiteral("40")});
    start();
    EXPECT_DOUBLE_EQ(CurrentSetpoint, 100.46);
    datalogger->CollectDeviceReadings();
    ASSERT_FALSE(bath->sentTexts.isEmpty());
    EXPECT_EQ(bath->sentTexts.last(), QStringLiteral("100.46"));
    EXPECT_EQ(datalogger->SetpointList, (QStringList{"100.456", "40"}));
    scan();
    EXPECT_EQ(datalogger->ChannelRecords.front().setpoints[0], QStringLiteral("100.460000"));
}

TEST_F(TestRunTest, ForwardAtTheLastPointCompletesTheTestAndParks)
{
    setStability(10, 3);
    datalogger->Edit1->setText(QStringLiteral("21.5"));
    start();
    datalogger->BitBtn3Click();
    tick();
    EXPECT_EQ(point(), QStringLiteral("Point 2 of 2"));
    EXPECT_DOUBLE_EQ(CurrentSetpoint, 40.0);

    datalogger->BitBtn3Click();
    tick();
    EXPECT_EQ(point(), QStringLiteral("Test Complete"));
    EXPECT_FALSE(datalogger->Timer1->enabled());
    EXPECT_FALSE(datalogger->SpeedButton1->down() || datalogger->SpeedButton2->down()
                 || datalogger->SpeedButton3->down());
    EXPECT_DOUBLE_EQ(CurrentSetpoint, 21.5);
    EXPECT_TRUE(datalogger->StoreFileBase.isEmpty());
    datalogger->CollectDeviceReadings();
    EXPECT_EQ(bath->sentTexts.last(), QStringLiteral("21.5"));
    // Both points left their results, each a record per channel.
    for (int channel = 1; channel <= 3; ++channel)
        EXPECT_EQ(fileBytes(resultFile(channel)).size(), 2 * 10064) << channel;
}

TEST_F(TestRunTest, BackAtTheFirstPointRestartsItAfterWritingThePartialPoint)
{
    start();
    scan();
    scan();
    datalogger->BitBtn2Click();
    tick();
    EXPECT_EQ(datalogger->CurrentPoint, 0);
    EXPECT_EQ(point(), QStringLiteral("Point 1 of 2"));
    EXPECT_FALSE(datalogger->BackRequested);
    EXPECT_EQ(fileBytes(resultFile(1)).size(), 10064);
    // The new start of the point has fresh histories.
    EXPECT_EQ(datalogger->ChannelRecords.front().runStates[0], -1);
    EXPECT_TRUE(datalogger->ChannelRecords.front().referenceReadings[0].isEmpty());
}

TEST_F(TestRunTest, BackAndForwardOutsideATestAreNotKeptPending)
{
    datalogger->BitBtn3Click();
    datalogger->BitBtn2Click();
    EXPECT_FALSE(datalogger->ForwardRequested || datalogger->BackRequested);

    // Logging only: no request is taken, so none may force scans at every tick.
    datalogger->ReferenceChannel = 0;
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    start();
    EXPECT_EQ(point(), QStringLiteral("Datalogging Only"));
    datalogger->BitBtn3Click();
    EXPECT_FALSE(datalogger->ForwardRequested);
    const QString before = storeFile();
    tick();
    tick();
    EXPECT_EQ(storeFile(), before);
}

TEST_F(TestRunTest, ManualSetpointsArePromptedAtStartAndAtEveryChange)
{
    datalogger->ManualSetpointBox->setChecked(true);
    datalogger->ManualSetpointBoxClick();
    ASSERT_EQ(datalogger->SetpointChannel, 0);
    setStability(2, 2);
    setPoints({QStringLiteral("30.123"), QStringLiteral("40")});
    start();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).last(),
              QStringLiteral("Please change setpoint to 30.123"));
    EXPECT_DOUBLE_EQ(CurrentSetpoint, 30.12);

    // The user sets the bath by hand.
    followSetpoint = false;
    bath->StringGrid1->setCell(1, 2, QStringLiteral("30.1"));
    for (int n = 0; n < 4; ++n)
        scan();
    EXPECT_EQ(datalogger->CurrentPoint, 1);
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).last(),
              QStringLiteral("Please change setpoint to 40"));
    // The manual setpoint text is what the records hold.
    bath->StringGrid1->setCell(1, 2, QStringLiteral("40"));
    scan();
    EXPECT_EQ(datalogger->ChannelRecords.front().setpoints[0], QStringLiteral("40"));
}

TEST_F(TestRunTest, StartRefusesAnEmptyOrInvalidSetpoint)
{
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("BLANK is not a valid setpoint, please-enter.")},
        {QStringLiteral("4O"), QStringLiteral("4O is not a valid setpoint, please-enter.")}};
    for (const auto& [text, message] : cases) {
        setPoints({QStringLiteral("30"), text});
        start();
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).last(), message);
        EXPECT_TRUE(datalogger->SpeedButton1->down());
        EXPECT_FALSE(datalogger->Timer1->enabled());
        EXPECT_TRUE(datalogger->StoreFileBase.isEmpty());
    }
}

TEST_F(TestRunTest, StartAsksForLoggingOnlyAndForTheDataBlock)
{
    datalogger->ReferenceChannel = 0;
    start();   // the question is answered No
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")).last(), MessageTexts[24].current);
    EXPECT_TRUE(datalogger->SpeedButton1->down());
    EXPECT_EQ(folderShown, 0);

    datalogger->ReferenceChannel = 2;
    acceptFolder = false;
    start();
    EXPECT_EQ(folderShown, 1);
    EXPECT_TRUE(datalogger->SpeedButton1->down());
    EXPECT_FALSE(datalogger->Timer1->enabled());

    // An existing store file is continued only when the user says so.
    acceptFolder = true;
    QFile existing(blockBase() + QStringLiteral(".txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    start();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")).last(), MessageTexts[26].current);
    EXPECT_TRUE(datalogger->StoreFileBase.isEmpty());
    EXPECT_FALSE(datalogger->Timer1->enabled());

    scriptedDialogs().answerQuestion(DialogButton::Yes);
    start();
    EXPECT_TRUE(datalogger->Timer1->enabled());
    EXPECT_EQ(datalogger->StoreFileBase, blockBase());
}

TEST_F(TestRunTest, ImmediateLogsRecordTheNewReadingAndLeaveTheScheduleAlone)
{
    setStability(2, 2);
    datalogger->ComboBox1->setItemIndex(0);   // "Immediate": scans every minute
    start();
    const double firstDue = datalogger->LastScanTime;
    int value = 0;
    int completedAt = 0;
    for (int n = 1; n <= 300 && !completedAt; ++n) {
        // The readout changes at every tick: an immediate log each time.
        readout->StringGrid1->setCell(1, 1, QString::number(++value));
        tick(1000);
        if (datalogger->CurrentPoint == 1)
            completedAt = n;
    }
    // Four scans a minute apart complete the point: the schedule kept its phase.
    EXPECT_EQ(completedAt, 240);
    EXPECT_DOUBLE_EQ(datalogger->LastScanTime, firstDue + 4 * 60 / 86400.0);
    // Each immediate line holds the reading that triggered it.
    const QStringList lines = storeFile().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\t2.000000"))) << lines[2].toStdString();
}

TEST_F(TestRunTest, MissedScansFollowOneAtEachTick)
{
    start();
    Clock::advanceMs(3 * 15000 + 100);
    datalogger->CollectDeviceReadings();
    for (int n = 0; n < 5; ++n)
        datalogger->Timer1Timer();
    const QStringList lines = storeFile().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 1 + 3);
    EXPECT_GT(datalogger->LastScanTime + 15000 / Clock::msPerDay, Clock::now());
}

TEST_F(TestRunTest, AReadingHandedOverInTheWakeUpOfAScanIsLoggedWithIt)
{
    start();
    scan();
    // The readout's reply and the scan come in one wake-up of the program: the scan
    // runs before the event loop is back, and its line holds the new reading.
    readout->StringGrid1->setCell(1, 1, QStringLiteral("21.75"));
    handReadingsToDatalogger(frame.get());
    Clock::advanceMs(15000);
    datalogger->Timer1Timer();
    const QStringList lines = storeFile().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t20.500000"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\t21.750000"))) << lines[2].toStdString();
}

TEST_F(TestRunTest, ATickWhileABoxIsOpenDoesNothing)
{
    start();
    scan();
    Clock::advanceMs(15000);
    datalogger->CollectDeviceReadings();
    qsizetype linesDuringBox = -1;
    scriptedDialogs().onShow = [this, &linesDuringBox](const ScriptedDialogs::Shown&) {
        datalogger->Timer1Timer();
        linesDuringBox = storeFile().count(QStringLiteral("\r\n"));
    };
    // A box of the datalogger's own, opened while a scan is due.
    datalogger->Edit4->setText(QStringLiteral("x"));
    datalogger->Button3Click();
    EXPECT_EQ(linesDuringBox, 2);
    scriptedDialogs().onShow = nullptr;
    datalogger->Timer1Timer();
    EXPECT_EQ(storeFile().count(QStringLiteral("\r\n")), 3);
}

TEST_F(TestRunTest, PauseReleasedWithoutADataBlockDoesNotLog)
{
    datalogger->SpeedButton3->click();
    EXPECT_EQ(datalogger->Label5->caption(), dynamicCaption(14));
    datalogger->SpeedButton3->click();
    EXPECT_FALSE(datalogger->Timer1->enabled());
    datalogger->Timer1Timer();
    EXPECT_EQ(datalogger->Memo1->lines().count(), 0) << "nothing logged";

    // During a test, Pause holds the schedule and releasing it goes on where it was.
    start();
    scan();
    datalogger->SpeedButton3->click();
    EXPECT_FALSE(datalogger->Timer1->enabled());
    Clock::advanceMs(600000);
    datalogger->SpeedButton3->click();
    EXPECT_TRUE(datalogger->Timer1->enabled());
    tick();
    EXPECT_EQ(storeFile().count(QStringLiteral("\r\n")), 2);
}

TEST_F(TestRunTest, StoreFileHoldsHeaderAndOneLinePerScan)
{
    // Two channels: the bath alone.
    delete readout;
    datalogger->CollectDeviceReadings();
    ASSERT_EQ(datalogger->liveChannelCount(), 2);
    datalogger->StringGrid1->setCell(1, 1, QStringLiteral("SN-7"));
    start();
    scan();
    scan();

    const auto pad = [](const QString& text) { return padColumn(text); };
    const QString header = pad("Time Logged") + u'\t' + pad("Date Logged") + u'\t'
                           + pad("Channel") + " (SN-7)\t" + pad("Value") + " (SN-7)\t" + pad("Units") + " (SN-7)\t"
                           + pad("Time Acquired") + " (SN-7)\t"
                           + pad("Channel") + u'\t' + pad("Value") + u'\t' + pad("Units") + u'\t'
                           + pad("Time Acquired") + u'\t' + pad("Raw Standard") + u'\t' + pad("Run State") + "\r\n";
    // The run state is the one shown when the line is written: none at the first scan.
    // The bath reports its new setpoint with its next reading.
    const auto line = [&](const QString& time, const QString& setpoint, const QString& state) {
        return pad(time) + u'\t' + pad("14/12/2026") + u'\t' + pad("1 Bath  Setpoint COM3") + u'\t'
               + pad(setpoint) + u'\t' + pad(QStringLiteral("\u00B0C")) + u'\t' + pad("10:00:01") + u'\t'
               + pad("2 Bath  Proc Var COM3") + u'\t' + pad("30.000000") + u'\t' + pad(QStringLiteral("\u00B0C"))
               + u'\t' + pad("10:00:02") + u'\t' + pad("30.000000") + u'\t' + state + "\r\n";
    };
    const QByteArray expected =
        (header + line("10:00:16", "25.000000", "") + line("10:00:31", "30.000000", "0")).toLatin1();
    EXPECT_EQ(QString::fromLatin1(fileBytes(blockBase() + QStringLiteral(".txt"))).toStdString(),
              QString::fromLatin1(expected).toStdString());
    EXPECT_EQ(datalogger->Memo1->lines().at(0), blockBase() + QStringLiteral(".txt"));
}

} // namespace
