// The Fluke and Hart reading windows as a user gets them: opened from an interface file
// on their COM ports, started against their instruments and collected by the datalogger;
// a Super-DAQ channel is the reference of a calibration run with a bath setting the points.

#include "app/main_form.h"
#include "devices/baths/julabo_bath_window.h"
#include "devices/readouts/black_stack_window.h"
#include "devices/readouts/fluke_stik_window.h"
#include "devices/readouts/super_daq_window.h"
#include "devices/readouts/super_thermometer_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/channel_result_record.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "sim/fluke_reading_simulator.h"
#include "sim/julabo_simulator.h"
#include "support/bench_file.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

using Kind = FlukeReadingSimulator::Kind;

// Shared by the bench test and the calibration run below. liveNames and liveRow read the
// datalogger's grid, so the datalogger has to be open before they are called.
class FlukeReadingBenchTest : public StartedProgramTest {
protected:
    // Ticks the window until done holds, each tick once the instrument has heard the
    // window's last query.
    void drive(InstrumentWindow* window, PtySimulator& sim, const std::function<bool()>& done)
    {
        // The condition is asked before each tick, so one that already holds costs none. After 40
        // ticks the loop gives up and the check below it fails, instead of running forever.
        for (int i = 0; i < 40 && !done(); ++i) {
            answered(sim, *window);
            runWindow(window, 1000);
        }
        EXPECT_TRUE(done());
    }
    QStringList liveNames() const
    {
        QStringList names;
        // Row 0 is the heading, so the live channels occupy rows 1 to liveChannelCount().
        for (int row = 1; row <= datalogger()->liveChannelCount(); ++row)
            names << datalogger()->DataGrid->cells(0, row);
        return names;
    }
    // A name at list index 1 is in grid row 2. A missing name gives -1 + 1 = 0, the heading row,
    // so callers check for a result above 0.
    int liveRow(const QString& name) const { return int(liveNames().indexOf(name)) + 1; }
};

TEST_F(FlukeReadingBenchTest, AnInterfaceFileOpensEachOnItsPortAndTheDataloggerCollectsThem)
{
    FlukeReadingSimulator daq(Kind::SuperDaq);
    FlukeReadingSimulator thermometer(Kind::SuperThermometer);
    FlukeReadingSimulator stik(Kind::Stik);
    FlukeReadingSimulator stack(Kind::BlackStack);
    // The models are changed before the file opens the windows, so the first query of each already
    // meets the final setup.
    daq.change([](FlukeReadingInstrument& m) { m.slot1 = true; });
    stack.change([](FlukeReadingInstrument& m) { m.modules = {"2562"}; });
    ASSERT_TRUE(loadBenchFile(*selector(), QStringLiteral("fluke.int"),
                              {{"1586A Super-DAQ", "COM31", &daq},
                               {"159x Super Thermometer", "COM32", &thermometer},
                               {"Fluke 1551A STIK", "COM33", &stik},
                               {"Hart Black Stack", "COM34", &stack}}));
    MainForm->Datalogger1Click();
    ASSERT_NE(datalogger(), nullptr);

    // A window's caption is its device name and port. The cast gives null for a missing window as
    // well as for one of another class, so the single ASSERT below covers both for all four.
    auto* daqWindow = dynamic_cast<TSuperDAQWindow*>(MainForm->findChildByCaption("1586A Super-DAQ on COM31"));
    auto* thermometerWindow =
        dynamic_cast<TSuperThermometerWindow*>(MainForm->findChildByCaption("159x Super Thermometer on COM32"));
    auto* stikWindow = dynamic_cast<TFlukeSTIKWindow*>(MainForm->findChildByCaption("Fluke 1551A STIK on COM33"));
    auto* stackWindow = dynamic_cast<TBlackStackWindow*>(MainForm->findChildByCaption("Hart Black Stack on COM34"));
    ASSERT_TRUE(daqWindow && thermometerWindow && stikWindow && stackWindow);
    // Before Start the second row is labelled Ch 2; once the instrument has been read, the
    // datalogger lists Ch 101 as the second channel.
    EXPECT_EQ(daqWindow->StringGrid1->cells(0, 2), QStringLiteral("Ch 2"));
    EXPECT_EQ(thermometerWindow->StringGrid1->rowCount(), 5);

    // Each is idle until started.
    EXPECT_FALSE(daq.waitForBytes(1, 50));
    daqWindow->Button1Click();
    // The second row is waited for because its value is compared in the datalogger below.
    drive(daqWindow, daq, [&] { return !daqWindow->StringGrid1->cells(1, 2).isEmpty(); });
    // Queued before the thermometer's Start, so that a choice asked for during the click finds its
    // answer ready.
    scriptedDialogs().answerChoice(1);
    thermometerWindow->Button1Click();
    drive(thermometerWindow, thermometer, [&] { return !thermometerWindow->StringGrid1->cells(1, 2).isEmpty(); });
    stikWindow->Button1Click();
    drive(stikWindow, stik, [&] { return !stikWindow->StringGrid1->cells(1, 1).isEmpty(); });
    stackWindow->Button1Click();
    drive(stackWindow, stack, [&] { return !stackWindow->StringGrid1->cells(1, 2).isEmpty(); });

    datalogger()->CollectDeviceReadings();
    // The numbers run on across the windows in port order: two channels, one, one and two make
    // six. Row 3 has the same device text as the DAQ rows and differs by its port.
    EXPECT_EQ(liveNames(), (QStringList{"1 Fluke 1586  Ch 1 COM31", "2 Fluke 1586  Ch 101 COM31",
                                        "3 Fluke 1586  Ch 2 COM32", "4 Fluke 1551A  COM33",
                                        "5 Hart 1560  Chan 1 COM34", "6 Hart 1560  Chan 2 COM34"}));
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 2).toDouble(), 20.101);
    EXPECT_DOUBLE_EQ(datalogger()->DataGrid->cells(1, 4).toDouble(), 25.125);

    // The units dialog's OK reaches the Stik and the Black Stack through their handlers.
    stackWindow->unitLabel->setCaption(QStringLiteral("2"));
    stackWindow->channelLabel->setCaption(QStringLiteral("5"));
    stackWindow->Button6Click();
    EXPECT_EQ(stackWindow->UnitCodes[5], 2);
}

// Couples two simulated instruments: the DAQ's channels take their values from the bath's model,
// so a setpoint sent to the bath comes back as a temperature measured by the DAQ. This closes the
// loop a calibration run needs.
class FlukeReadingCalibrationTest : public FlukeReadingBenchTest {
protected:
    void SetUp() override
    {
        FlukeReadingBenchTest::SetUp();
        bathSim = std::make_unique<JulaboSimulator>(21.25, 21.25);
        ASSERT_TRUE(bathSim->isOpen());
        bathSim->setDriftStep(5);
        JulaboSimulator* bathModel = bathSim.get();
        // The reference probe on channel 101 reads the bath; the unit under test on the
        // front channel reads 0.05 above it.
        daqSim.change([bathModel](FlukeReadingInstrument& m) {
            m.slot1 = true;
            m.valueSource = [bathModel](int channel) {
                // With the bath at 30 degrees, channel 1 reads 30.05 and channel 101 reads 30.0.
                // The model is asked at each reading, so the values follow the bath as it moves.
                return bathModel->temperature() + (channel == 1 ? 0.05 : 0.0);
            };
        });
        daq = placeWindow<TSuperDAQWindow>(QStringLiteral("1586A Super-DAQ"), QStringLiteral("COM6"), &daqSim);
        bath = placeWindow<TJulaboBathWindow>(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM5"),
                                              bathSim.get());
        // A fatal failure in SetUp keeps the test body from running, so the body can use these
        // pointers unchecked.
        ASSERT_TRUE(daq && bath);
        logger = datalogger();
        ASSERT_NE(logger, nullptr);
    }
    void TearDown() override
    {
        // The order matters: the DAQ's value source holds a plain pointer to the bath simulator,
        // so the DAQ is stopped before the bath is freed. Left to the members' own destruction,
        // bathSim would go first, as it is declared after daqSim.
        StartedProgramTest::TearDown();
        daqSim.stop();
        bathSim.reset();
    }
    // Both instruments for ms of program time, then a tick of the datalogger's run loop.
    void run(int ms)
    {
        // Each round moves the clock one second and then ticks both windows, each after its
        // simulator has heard the last query. A remainder counts as a full round: 1500 would run
        // two.
        for (int t = 0; t < ms; t += 1000) {
            Clock::advanceMs(1000);
            answered(daqSim, *daq);
            daq->Timer1Timer();
            answered(*bathSim, *bath);
            bath->BlockTimerTimer();
        }
        // The datalogger gets one tick per call, not per second: run(15000) makes 15 ticks of each
        // instrument and one of the datalogger. With its timer off, as before a run starts, it
        // gets none.
        if (logger->Timer1->enabled())
            logger->Timer1Timer();
    }

    FlukeReadingSimulator daqSim{Kind::SuperDaq};
    std::unique_ptr<JulaboSimulator> bathSim;
    TSuperDAQWindow* daq = nullptr;
    TJulaboBathWindow* bath = nullptr;
    TDataloggerWindow* logger = nullptr;
};

TEST_F(FlukeReadingCalibrationTest, AScannerChannelIsTheReferenceOfARunningTest)
{
    daq->Button1Click();
    bath->Button1Click();
    // Eight rounds let both windows take in replies before their channels are looked up by name.
    run(8000);
    const int reference = liveRow(QStringLiteral("2 Fluke 1586  Ch 101 COM6"));
    const int unitUnderTest = liveRow(QStringLiteral("1 Fluke 1586  Ch 1 COM6"));
    const int setpoint = liveRow(QStringLiteral("3 Bath  Setpoint COM5"));
    ASSERT_TRUE(reference > 0 && unitUnderTest > 0 && setpoint > 0) << liveNames().join(" | ").toStdString();

    // A click in column 7 picks the setpoint channel and one in column 6 the reference. Both are
    // chosen before the run is started.
    clickLiveChannel(logger, 7, setpoint);
    clickLiveChannel(logger, 6, reference);
    ASSERT_EQ(logger->ReferenceChannel, reference);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"),
                        QStringLiteral("DAQ Run"));
    ASSERT_TRUE(logger->Timer1->enabled());
    // The limit of 40 scans of 15 seconds is ten minutes of program time; a run that takes longer
    // fails at the ASSERT below.
    for (int scan = 0; scan < 40 && logger->Panel17->caption() != QStringLiteral("Test Complete"); ++scan)
        run(15000);
    ASSERT_EQ(logger->Panel17->caption(), QStringLiteral("Test Complete"));

    const QString base = QDir(testExecutableFolder()).filePath(QStringLiteral("DAQ Run"));
    const auto records = [&](const char* channelFile) {
        return readChannelResultRecords(readFile(base + QString::fromLatin1(channelFile)), ResultRecordLayout::Current)
            .records;
    };
    // The channel name in the file name is cut to 20 characters: "1 Fluke 1586  Ch 1 COM6" becomes
    // "1 Fluke 1586  Ch 1 C", while the cut for channel 101 falls right after its number.
    const auto referenceRecords = records("-2-2 Fluke 1586  Ch 101-.qrx");
    const auto unitRecords = records("-1-1 Fluke 1586  Ch 1 C-.qrx");
    // There is one record for each setpoint. The count is asserted because the loop reads indexes
    // 0 and 1, and a failure prints the folder's contents to show which files were written.
    ASSERT_EQ(referenceRecords.size(), 2u) << QDir(testExecutableFolder()).entryList().join(" | ").toStdString();
    ASSERT_EQ(unitRecords.size(), 2u);
    for (int point = 0; point < 2; ++point) {
        // Point 0 gives 30.000000 and point 1 gives 35.000000, the two setpoints the run was
        // started with.
        const QString setpointText = QString::number(30 + 5 * point) + QStringLiteral(".000000");
        EXPECT_EQ(referenceRecords[point].referenceMeans[0], setpointText);
        EXPECT_EQ(unitRecords[point].referenceMeans[0], setpointText);
        // The unit's mean keeps the 0.05 offset, 30.050000 and 35.050000, while its reference mean
        // equals the setpoint. This shows that channel 101 served as the reference and not the
        // unit's own channel.
        EXPECT_EQ(unitRecords[point].channelMeans[0], QString::number(30 + 5 * point) + QStringLiteral(".050000"));
    }
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("warning")).isEmpty());
}

}
