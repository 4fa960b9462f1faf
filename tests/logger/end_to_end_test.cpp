// A calibration run as a technician does it: the program's own windows, a Julabo bath
// placed on a serial port that leads to its simulator, a two-point test on the
// program's clock, and the files it leaves.

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "app/program.h"
#include "app/screen_width.h"
#include "devices/baths/julabo_bath_window.h"
#include "devices/common/instrument_window_host.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "logger/channel_result_record.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "sim/julabo_simulator.h"
#include "support/calibration_run.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class EndToEndTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        sim = std::make_unique<JulaboSimulator>(21.25, 21.25);
        ASSERT_TRUE(sim->isOpen());
        sim->setDriftStep(5);
        mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());
        setScreenWidthOverride(1920);
        frameHooks() = defaultFrameHooks();
        StartProgram();
        MainForm->Timer1Timer();
    }

    void TearDown() override
    {
        EndProgram();
        frameHooks() = defaultFrameHooks();
        setScreenWidthOverride(std::nullopt);
        instrumentWindowHost() = {};
        clearTestComMappings();
        sim.reset();
    }

    // Lets the bath run its command cycle for ms of program time, then gives the
    // datalogger its run-loop tick.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 1000) {
            Clock::advanceMs(1000);
            // A query's answer should have reached the port before the tick reads it;
            // one that comes later is read at the next tick.
            waitUntil([this] { return bath->port().bytesWaiting() > 0; }, 25);
            bath->BlockTimerTimer();
        }
        if (datalogger->Timer1->enabled())
            datalogger->Timer1Timer();
    }

    QByteArray fileBytes(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<JulaboSimulator> sim;
    TDataloggerWindow* datalogger = nullptr;
    TJulaboBathWindow* bath = nullptr;
};

TEST_F(EndToEndTest, ATwoPointTestStepsTheBathAndLeavesItsResults)
{
    // Place the bath: drag it from the palette onto the port.
    auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
    ASSERT_NE(selector, nullptr);
    TreeNode* port = nullptr;
    for (int i = 0; i < selector->root()->count(); ++i)
        if (selector->root()->item(i)->text() == QStringLiteral("COM5"))
            port = selector->root()->item(i);
    ASSERT_NE(port, nullptr);
    DraggedDeviceName = QStringLiteral("Julabo Calibration Bath");
    selector->selectNode(selector->addNode(port, DraggedDeviceName));
    selector->OpenDeviceForSelectedNode(QString());
    bath = dynamic_cast<TJulaboBathWindow*>(MainForm->findChildByCaption(QStringLiteral("Julabo Calibration Bath on COM5")));
    ASSERT_NE(bath, nullptr);
    datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
    ASSERT_NE(datalogger, nullptr);

    bath->Button1Click();
    run(5000);
    ASSERT_EQ(datalogger->liveChannelCount(), 2);
    ASSERT_EQ(datalogger->DataGrid->cells(0, 1), QStringLiteral("1 Bath  Setpoint COM5"));
    ASSERT_EQ(datalogger->DataGrid->cells(0, 2), QStringLiteral("2 Bath  Proc Var COM5"));

    // The setpoint row drives the test, the process value is the reference.
    clickLiveChannel(datalogger, 7, 1);
    clickLiveChannel(datalogger, 6, 2);
    ASSERT_EQ(datalogger->SetpointChannel, 1);
    ASSERT_EQ(datalogger->ReferenceChannel, 2);

    startCalibrationRun(datalogger, {QStringLiteral("30"), QStringLiteral("40")}, QStringLiteral("25"),
                        QStringLiteral("Run 1"));
    ASSERT_TRUE(datalogger->Timer1->enabled());
    const QString base = QDir(testExecutableFolder()).filePath(QStringLiteral("Run 1"));
    ASSERT_EQ(datalogger->StoreFileBase, base);

    for (int scan = 0; scan < 40 && datalogger->Panel17->caption() != QStringLiteral("Test Complete"); ++scan)
        run(15000);
    ASSERT_EQ(datalogger->Panel17->caption(), QStringLiteral("Test Complete"));
    // The parking temperature reaches the bath's setpoint at its next collection and
    // goes out with the setpoint command of its cycle, which waits out two silent steps.
    run(45000);

    QList<QByteArray> setpointsSent;
    for (const QByteArray& request : sim->requests())
        if (request.startsWith("out_sp_00 ") && !setpointsSent.contains(request))
            setpointsSent << request;
    EXPECT_EQ(setpointsSent, (QList<QByteArray>{"out_sp_00 30", "out_sp_00 40", "out_sp_00 25"}));
    EXPECT_DOUBLE_EQ(sim->setpoint(), 25.0);

    // One store line per scan after the header; each holds both channels' readings.
    const QList<QByteArray> storeLines = fileBytes(base + QStringLiteral(".txt")).split('\n');
    ASSERT_GT(storeLines.size(), 6);
    EXPECT_TRUE(storeLines[0].startsWith("Time Logged"));
    EXPECT_TRUE(storeLines[1].contains("2 Bath  Proc Var COM5"));

    // Each channel's result file holds one record per point, with the reference as
    // measured; names hold the first 20 characters of the channel name.
    const QString procVarFile = base + QStringLiteral("-2-2 Bath  Proc Var COM-.qrx");
    const auto results = readChannelResultRecords(fileBytes(procVarFile), ResultRecordLayout::Current).records;
    ASSERT_EQ(results.size(), 2u) << procVarFile.toStdString();
    EXPECT_EQ(results[0].setpoints[0], QStringLiteral("30.000000"));
    EXPECT_EQ(results[0].referenceMeans[0], QStringLiteral("30.000000"));
    EXPECT_EQ(results[1].setpoints[0], QStringLiteral("40.000000"));
    EXPECT_EQ(results[1].referenceMeans[0], QStringLiteral("40.000000"));
    EXPECT_EQ(readChannelResultRecords(fileBytes(base + QStringLiteral("-1-1 Bath  Setpoint COM-.qrx")),
                                       ResultRecordLayout::Current).records.size(),
              2u);

    // The comparison file: two header lines and a line per point.
    const QStringList comparison = QString::fromLatin1(fileBytes(base + QStringLiteral(".mpf"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(comparison.size(), 5);
    EXPECT_TRUE(comparison[2].startsWith(QStringLiteral("30                  \t30                  \t")));
    EXPECT_TRUE(comparison[3].startsWith(QStringLiteral("40                  \t40                  \t")));
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());
}

} // namespace
