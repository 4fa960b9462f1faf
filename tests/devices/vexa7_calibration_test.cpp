// Calibration points with a Vexa-7 as the reference: a Julabo bath on COM5 sets the
// temperature, the Vexa-7 on COM6 reads the reference on A0 and the unit under test
// on B0, and the datalogger completes the points through its own windows.

#include "devices/baths/julabo_bath_window.h"
#include "logger/channel_result_record.h"
#include "logger/datalogger_window.h"
#include "sim/julabo_simulator.h"
#include "support/calibration_run.h"
#include "support/instrument_answers.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"
#include "vexa7_test_support.h"

#include <QDir>

namespace {

class Vexa7CalibrationTest : public Vexa7Test {
protected:
    void SetUp() override
    {
        Vexa7Test::SetUp();
        bathSim = std::make_unique<JulaboSimulator>(21.25, 21.25);
        ASSERT_TRUE(bathSim->isOpen());
        bathSim->setDriftStep(5);
        JulaboSimulator* bathModel = bathSim.get();
        sim.setValueSource("A0", [bathModel] { return bathModel->temperature(); });
        sim.setValueSource("B0", [bathModel] { return bathModel->temperature() + 0.05; });
        bath = placeWindow<TJulaboBathWindow>(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM5"),
                                              bathSim.get());
        ASSERT_NE(bath, nullptr);
        logger = datalogger();
        ASSERT_NE(logger, nullptr);
    }
    void TearDown() override
    {
        Vexa7Test::TearDown();
        // The thermometer reads the bath's temperature until it stops.
        sim.stop();
        bathSim.reset();
    }

    // Both instruments' timers for ms of program time, then a tick of the datalogger's run loop.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 500) {
            step();
            if (t % 1000 == 500) {
                if (bath->awaitingReply())
                    waitForInstrumentAnswers(*bath);
                bath->BlockTimerTimer();
            }
        }
        if (logger->Timer1->enabled())
            logger->Timer1Timer();
    }

    std::unique_ptr<JulaboSimulator> bathSim;
    TJulaboBathWindow* bath = nullptr;
    TDataloggerWindow* logger = nullptr;
};

TEST_F(Vexa7CalibrationTest, TheBathSetsEachPointAndTheVexa7ReadsReferenceAndUnitUnderTest)
{
    vexa->Button1Click();
    bath->Button1Click();
    run(5000);
    // The unit under test reads in Celsius, chosen through the units dialog.
    EXPECT_EQ(chooseUnitsInDialog(2, 0), 3);
    run(5000);
    ASSERT_EQ(logger->liveChannelCount(), 4);
    ASSERT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Vexa-7  A0 COM6"));
    ASSERT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Vexa-7  B0 COM6"));
    ASSERT_EQ(logger->DataGrid->cells(0, 3), QStringLiteral("3 Bath  Setpoint COM5"));
    ASSERT_EQ(logger->DataGrid->cells(2, 2), QStringLiteral("C"));

    clickLiveChannel(logger, 7, 3);
    clickLiveChannel(logger, 6, 1);
    ASSERT_EQ(logger->SetpointChannel, 3);
    ASSERT_EQ(logger->ReferenceChannel, 1);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"),
                        QStringLiteral("Vexa Run"));
    ASSERT_TRUE(logger->Timer1->enabled());

    for (int scan = 0; scan < 40 && logger->Panel17->caption() != QStringLiteral("Test Complete"); ++scan)
        run(15000);
    ASSERT_EQ(logger->Panel17->caption(), QStringLiteral("Test Complete"));
    // The bath is parked with its next collection.
    run(45000);
    EXPECT_DOUBLE_EQ(bathSim->setpoint(), 25.0);

    const QString base = QDir(testExecutableFolder()).filePath(QStringLiteral("Vexa Run"));
    const auto records = [&](const char* channelFile) {
        return readChannelResultRecords(readFile(base + QString::fromLatin1(channelFile)), ResultRecordLayout::Current)
            .records;
    };
    const auto reference = records("-1-1 Vexa-7  A0 COM6-.qrx");
    const auto unitUnderTest = records("-2-2 Vexa-7  B0 COM6-.qrx");
    ASSERT_EQ(reference.size(), 2u);
    ASSERT_EQ(unitUnderTest.size(), 2u);
    for (int point = 0; point < 2; ++point) {
        const QString setpoint = QString::number(30 + 5 * point) + QStringLiteral(".000000");
        EXPECT_EQ(reference[point].setpoints[0], setpoint);
        EXPECT_EQ(reference[point].referenceMeans[0], setpoint);
        EXPECT_EQ(unitUnderTest[point].referenceMeans[0], setpoint);
        EXPECT_EQ(unitUnderTest[point].channelMeans[0], QString::number(30 + 5 * point) + QStringLiteral(".050000"));
    }
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("warning")).isEmpty());
}

}

namespace {

// The unit-under-test probes on a PRT switchbox in front of input B: each reads the bath
// plus a hundredth of a degree per box channel, so every row shows whose reading it got.
TEST_F(Vexa7CalibrationTest, EightProbesBehindAPrtBoxAreEightUnitsUnderTest)
{
    JulaboSimulator* bathModel = bathSim.get();
    SwitchboxWindow* box = addBox(vexa->attachment(), SwitchboxAttachment::Side::B, QStringLiteral("COM7"));
    ASSERT_NE(box, nullptr);
    sim.attachSwitchbox('B', &boxSim(QStringLiteral("COM7")),
                        [bathModel](int relay) { return bathModel->temperature() + 0.01 * relay; });
    vexa->Button1Click();
    bath->Button1Click();
    ASSERT_EQ(vexa->ChannelNames.mid(1), (QStringList{"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"}));
    for (int row = 3; row <= 9; ++row)
        clickLogFlag(row);
    run(3000);
    // The units under test read in Celsius, each chosen through the units dialog.
    for (int row = 2; row <= 9; ++row)
        chooseUnitsInDialog(row, 0);
    run(40000);
    ASSERT_EQ(logger->liveChannelCount(), 11);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(logger->DataGrid->cells(0, k + 1), QStringLiteral("%1 Vexa-7  B%2 COM6").arg(k + 1).arg(k));
        EXPECT_EQ(vexa->StringGrid1->cells(2, k + 1), QStringLiteral("C"));
        // Bath and probes settle at the bath's temperature: the row's offset is its channel's.
        const double bathNow = vexa->StringGrid1->cells(1, 1).toDouble();
        EXPECT_NEAR(vexa->StringGrid1->cells(1, k + 1).toDouble() - bathNow, 0.01 * k, 1e-9);
    }
    ASSERT_EQ(logger->DataGrid->cells(0, 10), QStringLiteral("10 Bath  Setpoint COM5"));

    clickLiveChannel(logger, 7, 10);
    clickLiveChannel(logger, 6, 1);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"),
                        QStringLiteral("Box Run"));
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(" | ").toStdString();
    for (int scan = 0; scan < 40 && logger->Panel17->caption() != QStringLiteral("Test Complete"); ++scan)
        run(15000);
    ASSERT_EQ(logger->Panel17->caption(), QStringLiteral("Test Complete"));

    const QString base = QDir(testExecutableFolder()).filePath(QStringLiteral("Box Run"));
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const QString file = base + QStringLiteral("-%1-%1 Vexa-7  B%2 COM6-.qrx").arg(k + 1).arg(k);
        const auto records = readChannelResultRecords(readFile(file), ResultRecordLayout::Current).records;
        ASSERT_EQ(records.size(), 2u);
        for (int point = 0; point < 2; ++point) {
            const QString setpoint = QString::number(30 + 5 * point);
            EXPECT_EQ(records[point].referenceMeans[0], setpoint + QStringLiteral(".000000"));
            // A probe is read once per round of all nine channels, so a mean can hold a reading
            // from before the bath settled; a neighbour's reading would be 0.01 off.
            EXPECT_NEAR(records[point].channelMeans[0].toDouble(), 30 + 5 * point + 0.01 * k, 0.004);
        }
    }
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("warning")).isEmpty());
}

}
