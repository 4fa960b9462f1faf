// The family of Fluke and Hart wells on the program's own windows: each model opened
// from an interface file, started against its instrument, its rows collected by the
// datalogger, set from the setpoint dialog and by a running test; and the options the
// interface file keeps for the 9142P and the 9173.

#include "app/main_form.h"
#include "devices/baths/fluke9173_window.h"
#include "devices/baths/hart_well_window.h"
#include "forms/forms.h"
#include "interface/interface_file.h"
#include "interface/interface_file_record.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/port_names.h"
#include "sim/fluke_well_simulator.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// What differs between the models that share one test: the window to open, the simulator that
// answers, the baud rate expected and the text sent ahead of a setpoint.
struct WellModel {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; it also names the calibration run.
    const char* name;
    const char* device;
    bool letterCommands;   // "s", "t" ended by CR; else SCPI ended by CR LF
    int baud;
    // The number follows directly, so a separating blank belongs to the prefix: "s " and 25 give
    // "s 25".
    const char* setpointPrefix;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in WellModel's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const WellModel& model, std::ostream* out)
{
    *out << model.device;
}

class FlukeWellsBenchTest : public StartedProgramTest {
protected:
    void TearDown() override
    {
        // The simulators are destroyed after the base class's teardown, so they still exist while
        // that runs.
        StartedProgramTest::TearDown();
        sims.clear();
    }
    // Call it before a window opens the port, since the port name leads to the simulator only once
    // it is mapped. The fixture keeps ownership; the pointer returned stays valid when sims grows,
    // because the vector moves its unique_ptrs and not the simulators.
    FlukeWellSimulator* simulatorOn(const QString& port, bool letterCommands)
    {
        sims.push_back(letterCommands ? std::make_unique<HartWellSimulator>(21.5, 20.0)
                                      : std::make_unique<FlukeWellSimulator>(21.5, 20.0));
        mapComNameForTest(port, sims.back()->devicePath());
        return sims.back().get();
    }
    QString filePath() const { return QDir(testExecutableFolder()).filePath(QStringLiteral("wells.int")); }
    template <class Window = InstrumentWindow>
    Window* windowOf(const QString& device, const QString& port) const
    {
        // Null when no window has the caption, such as "Fluke 9173 Well on COM6", or when it is of
        // another class, so callers check before use.
        return dynamic_cast<Window*>(MainForm->findChildByCaption(device + QStringLiteral(" on ") + port));
    }
    // The window's ticks and the datalogger's run loop until the condition holds, a minute at most.
    bool runUntil(InstrumentWindow* window, const std::function<bool()>& condition)
    {
        // The condition is tested before each tick, so one that already holds costs no time. The
        // datalogger's handler is called by hand, and only while its timer is enabled.
        for (int i = 0; i < 60 && !condition(); ++i) {
            runWindow(window, 1000);
            if (datalogger()->Timer1->enabled())
                datalogger()->Timer1Timer();
        }
        // Asked once more, so that a condition met by the sixtieth tick still counts.
        return condition();
    }

    std::vector<std::unique_ptr<FlukeWellSimulator>> sims;
};

class WellModelTest : public FlukeWellsBenchTest, public ::testing::WithParamInterface<WellModel> {};

// The setpoint is changed twice, to 25 by the dialog and then to 30 by the run; the different
// values show which of the two reached the instrument.
TEST_P(WellModelTest, OpenedFromAnInterfaceFileItIsCollectedAndSetByTheDialogAndByARunningTest)
{
    const WellModel& model = GetParam();
    const QString device = QString::fromLatin1(model.device);
    FlukeWellSimulator* sim = simulatorOn(QStringLiteral("COM5"), model.letterCommands);
    InterfaceFileRecord record;
    record.port = QStringLiteral("COM5");
    record.device = device;
    writeFile(filePath(), record.toBytes());
    ASSERT_TRUE(LoadInterfaceFile(filePath(), *selector()));
    // Objects given to deleteLater go when an event loop handles the request. Sending those events
    // here removes closed windows before windowOf searches by caption.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    InstrumentWindow* window = windowOf(device, QStringLiteral("COM5"));
    ASSERT_NE(window, nullptr);
    // Loading closed every window but the interface window: the datalogger is opened again.
    MainForm->Datalogger1Click();

    window->startClicked();
    ASSERT_TRUE(window->port().lineSettings());
    EXPECT_EQ(*window->port().lineSettings(), (LineSettings{model.baud, 8, 'N', 1}));
    TDataloggerWindow* logger = datalogger();
    // Two live channels are not enough: both value cells must be filled as well, or the checks
    // below could meet an empty reading.
    ASSERT_TRUE(runUntil(window, [&] { return logger->liveChannelCount() == 2 && !window->grid->cells(1, 1).isEmpty()
                                                  && !window->grid->cells(1, 2).isEmpty(); }));
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Block  Setpoint COM5"));
    EXPECT_EQ(logger->DataGrid->cells(0, 2), QStringLiteral("2 Block  Proc Var COM5"));
    EXPECT_DOUBLE_EQ(logger->DataGrid->cells(1, 2).toDouble(), 21.5);

    typeSetpointInDialog(window, QStringLiteral("25"));
    EXPECT_TRUE(runUntil(window, [&] { return sim->setpoint() == 25.0; }));
    EXPECT_TRUE(sim->receivedText().contains(QByteArray(model.setpointPrefix) + "25"));

    // A click in column 7 picks the setpoint channel, here row 1, and one in column 6 the
    // reference, row 2.
    clickLiveChannel(logger, 7, 1);
    clickLiveChannel(logger, 6, 2);
    ASSERT_EQ(logger->SetpointChannel, 1);
    startCalibrationRun(logger, {QStringLiteral("30"), QStringLiteral("35")}, QStringLiteral("25"), QString::fromLatin1(model.name));
    ASSERT_TRUE(logger->Timer1->enabled()) << scriptedDialogs().texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(runUntil(window, [&] { return sim->setpoint() == 30.0; }));
    // The simulator holding 30 shows that the command arrived; this waits until the window has
    // also read it back into its setpoint row.
    EXPECT_TRUE(runUntil(window, [&] { return window->grid->cells(1, 1).toDouble() == 30.0; }));
}

// Five models take letter commands and one SCPI. The 9173 differs from the other letter models in
// its 9600 baud and in the blank after "s" where they have "=".
INSTANTIATE_TEST_SUITE_P(Models, WellModelTest,
                         ::testing::Values(WellModel{"Well9142P", "Fluke 9142P Well", true, 2400, "s="},
                                           WellModel{"MicroBath", "Fluke Micro Bath", true, 2400, "s="},
                                           WellModel{"Furnace9150", "Fluke 9150 Furnace", true, 2400, "s="},
                                           WellModel{"SurfaceProbe", "Hart Surface Probe Calibrator", true, 2400, "s="},
                                           WellModel{"Well9173", "Fluke 9173 Well", true, 9600, "s "},
                                           WellModel{"Infrared418x", "Fluke 418x IR Calibrator", false, 2400, "SOUR:SPO "}),
                         [](const ::testing::TestParamInfo<WellModel>& info) { return std::string(info.param.name); });

TEST_F(FlukeWellsBenchTest, TheInterfaceFileKeepsThe9142UserChannelsAndThe9173RModelAndRunsTheirHandlers)
{
    simulatorOn(QStringLiteral("COM5"), true);
    simulatorOn(QStringLiteral("COM6"), true);
    auto* well = placeWindow<THartWellWindow>(QStringLiteral("Fluke 9142P Well"), QStringLiteral("COM5"));
    auto* metrology = placeWindow<TFluke9173Window>(QStringLiteral("Fluke 9173 Well"), QStringLiteral("COM6"));
    ASSERT_NE(well, nullptr);
    ASSERT_NE(metrology, nullptr);
    well->CheckBox2->setChecked(true);
    well->CheckBox3->setChecked(true);
    metrology->CheckBox1->setChecked(true);
    ASSERT_TRUE(SaveInterfaceFile(filePath(), *selector()));
    const auto records = ParseInterfaceFile(readFile(filePath()));
    ASSERT_TRUE(records);
    int wells = 0;
    for (const InterfaceFileRecord& record : *records) {
        // Both wells' device names begin this way; records of other devices are passed over.
        if (!record.device.startsWith(QStringLiteral("Fluke 91")))
            continue;
        ++wells;
        const int kept = record.device == QStringLiteral("Fluke 9142P Well") ? 2 : 1;
        // Flags fill from index 0: the 9142P has two boxes ticked, so flags 0 and 1 are set, the
        // 9173 has one, so flag 0 is, and the rest must be clear.
        for (int flag = 0; flag < InterfaceFileRecord::FlagCount; ++flag)
            EXPECT_EQ(record.flags[std::size_t(flag)], flag < kept) << record.device.toStdString() << " flag " << flag;
    }
    // Without this count the loop would pass on a file that held neither well.
    EXPECT_EQ(wells, 2);

    ASSERT_TRUE(LoadInterfaceFile(filePath(), *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Loading replaced the windows, so the earlier pointers must not be used again; both are
    // looked up anew.
    well = windowOf<THartWellWindow>(QStringLiteral("Fluke 9142P Well"), QStringLiteral("COM5"));
    metrology = windowOf<TFluke9173Window>(QStringLiteral("Fluke 9173 Well"), QStringLiteral("COM6"));
    ASSERT_NE(well, nullptr);
    ASSERT_NE(metrology, nullptr);
    EXPECT_TRUE(well->CheckBox2->checked());
    EXPECT_TRUE(well->CheckBox3->checked());
    EXPECT_TRUE(metrology->CheckBox1->checked());
    // The R-model box's handler gave the grid its reference row.
    EXPECT_EQ(metrology->StringGrid1->rowCount(), 4);
    EXPECT_EQ(metrology->StringGrid1->cells(0, 3), QStringLiteral("Ref Sens"));

    // Started, the 9142P polls and logs both user channels.
    well->Button1Click();
    EXPECT_EQ(well->StringGrid1->cells(5, 3), QStringLiteral("TRUE"));
    EXPECT_EQ(well->StringGrid1->cells(5, 4), QStringLiteral("TRUE"));
    // Row 4 is the second user channel; the loop ends once it shows a value, or after ten ticks,
    // when the check below fails on the empty cell.
    for (int i = 0; i < 10 && well->StringGrid1->cells(1, 4).isEmpty(); ++i)
        runWindow(well, 1000);
    EXPECT_EQ(well->StringGrid1->cells(1, 4), QStringLiteral("18.500"));
}

}
