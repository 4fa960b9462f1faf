// A calibration run as a technician does it: the program's own windows, a Julabo bath
// placed on a serial port that leads to its simulator, a two-point test on the
// program's clock, and the files it leaves.

#include "fake_camera.h"

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "app/program.h"
#include "devices/baths/julabo_bath_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "forms/forms.h"
#include "interface/interface_window.h"
#include "logger/channel_result_record.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "logger/video_window.h"
#include "logger/viewer_form.h"
#include "platform/clock.h"
#include "platform/jpeg_file.h"
#include "platform/port_names.h"
#include "services/screen_width.h"
#include "sim/julabo_simulator.h"
#include "support/calibration_run.h"
#include "support/instrument_answers.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class EndToEndTest : public StartedProgramTest {
protected:
    void beforeStart() override
    {
        sim = std::make_unique<JulaboSimulator>(21.25, 21.25);
        ASSERT_TRUE(sim->isOpen());
        sim->setDriftStep(5);
        mapComNameForTest(QStringLiteral("COM5"), sim->devicePath());
    }

    void TearDown() override
    {
        StartedProgramTest::TearDown();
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
            waitForInstrumentAnswers(*bath);
            bath->BlockTimerTimer();
        }
        if (datalogger->Timer1->enabled())
            datalogger->Timer1Timer();
    }

    void clickDataGrid(int col, int row) { clickLiveChannel(datalogger, col, row); }

    QByteArray fileBytes(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TInterfaceWindow* selector() const { return dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow()); }

    TreeNode* portNode(const QString& text) const
    {
        for (int i = 0; i < selector()->root()->count(); ++i)
            if (selector()->root()->item(i)->text() == text)
                return selector()->root()->item(i);
        return nullptr;
    }

    // Drops a palette item on a port node, as the user drags it there; the window it opened.
    Form* place(const QString& device, const QString& port)
    {
        TreeNode* node = portNode(port);
        if (node == nullptr)
            return nullptr;
        DraggedDeviceName = device;
        selector()->selectNode(selector()->addNode(node, DraggedDeviceName));
        selector()->OpenDeviceForSelectedNode(QString());
        return MainForm->findChildByCaption(device + QStringLiteral(" on ") + port);
    }

    // The bath on COM5, started: its setpoint row drives the test, its process value
    // is the reference.
    void placeBathAsSetpointAndReference()
    {
        bath = dynamic_cast<TJulaboBathWindow*>(place(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM5")));
        ASSERT_NE(bath, nullptr);
        datalogger = dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
        ASSERT_NE(datalogger, nullptr);

        bath->Button1Click();
        run(5000);
        ASSERT_EQ(datalogger->liveChannelCount(), 2);
        ASSERT_EQ(datalogger->DataGrid->cells(0, 1), QStringLiteral("1 Bath  Setpoint COM5"));
        ASSERT_EQ(datalogger->DataGrid->cells(0, 2), QStringLiteral("2 Bath  Proc Var COM5"));
        clickDataGrid(7, 1);
        clickDataGrid(6, 2);
        ASSERT_EQ(datalogger->SetpointChannel, 1);
        ASSERT_EQ(datalogger->ReferenceChannel, 2);
    }

    // A test of these setpoints, scans every 15 seconds, parking at 25, in the data block "Run 1".
    void startTest(const QStringList& setpoints)
    {
        datalogger->TrackBar3->setPosition(int(setpoints.size()));
        for (int i = 0; i < setpoints.size(); ++i)
            datalogger->StringGrid4->setCell(1, i + 1, setpoints[i]);
        datalogger->TrackBar4->setPosition(3);
        datalogger->TrackBar2->setPosition(2);
        datalogger->ComboBox1->setItemIndex(1);   // every 15 seconds
        datalogger->Edit1->setText(QStringLiteral("25"));
        ResultsFolderWindow->modalRunner = [](TResultsFolderWindow& dialog) {
            dialog.Edit1->setText(QStringLiteral("Run 1"));
            dialog.BitBtn2Click();
        };
        pressStartAnyway(datalogger);
        ASSERT_TRUE(datalogger->Timer1->enabled());
        ASSERT_EQ(datalogger->StoreFileBase, blockBase());
    }

    QString blockBase() const { return QDir(testExecutableFolder()).filePath(QStringLiteral("Run 1")); }

    // Scans until the point shown is the one given ("Test Complete" included).
    void runUntilPoint(const QString& caption)
    {
        for (int scan = 0; scan < 40 && datalogger->Panel17->caption() != caption; ++scan)
            run(15000);
        ASSERT_EQ(datalogger->Panel17->caption(), caption);
    }

    std::unique_ptr<JulaboSimulator> sim;
    TDataloggerWindow* datalogger = nullptr;
    TJulaboBathWindow* bath = nullptr;
};

TEST_F(EndToEndTest, ATwoPointTestStepsTheBathAndLeavesItsResults)
{
    ASSERT_NO_FATAL_FAILURE(placeBathAsSetpointAndReference());
    ASSERT_NO_FATAL_FAILURE(startTest({QStringLiteral("30"), QStringLiteral("40")}));
    const QString base = blockBase();
    ASSERT_NO_FATAL_FAILURE(runUntilPoint(QStringLiteral("Test Complete")));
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

// A webcam placed on its node photographs the bath's display at Start and at every
// completed point; a viewer open on a result file follows it as points are added.
TEST_F(EndToEndTest, AWebcamOnItsNodeTakesAStillAtACompletedPointAndTheViewerFollowsTheResults)
{
    FakeCameras cameras;
    auto* webcam = dynamic_cast<TVideoWindow*>(place(QStringLiteral("Quorvel Video Link"), QStringLiteral("Webcam Video")));
    ASSERT_NE(webcam, nullptr);
    EXPECT_EQ(webcam->left(), MainForm->interfaceWindow()->width() + 1);
    EXPECT_EQ(webcam->top(), 0);
    EXPECT_EQ(webcam->height(), MainForm->childWindowHeight());
    EXPECT_EQ(webcam->CamLabel->caption(), QStringLiteral("Capture OFF"));
    webcam->Button1Click();
    ASSERT_EQ(webcam->StillFileNames.size(), 1);

    ASSERT_NO_FATAL_FAILURE(placeBathAsSetpointAndReference());
    ASSERT_NO_FATAL_FAILURE(startTest({QStringLiteral("30"), QStringLiteral("40")}));
    ASSERT_NO_FATAL_FAILURE(runUntilPoint(QStringLiteral("Point 2 of 2")));

    // The completed point's still lies beside the data block's files, stamped.
    ASSERT_EQ(webcam->StillFileNames.size(), 2);
    const QString still = webcam->StillFileNames[1];
    EXPECT_EQ(still, webcamStillFileName(blockBase(), datalogger->LastPointTime));
    const QImage picture = readJpegFile(still);
    EXPECT_EQ(picture.size(), QSize(333, 245));
    EXPECT_TRUE(webcam->CamLabel->caption().startsWith(QStringLiteral("Last Capture: ")));
    EXPECT_EQ(cameras.opened, 1);

    // The viewer opened on the reference channel's file shows its one point ...
    const QString procVarFile = blockBase() + QStringLiteral("-2-2 Bath  Proc Var COM-.qrx");
    MainForm->ToolButton7Click();
    auto* viewer = dynamic_cast<TViewerForm*>(MainForm->findChildByCaption(QStringLiteral("Data Viewer")));
    ASSERT_NE(viewer, nullptr);
    scriptedDialogs().answerText(procVarFile);
    MainForm->OpenResultFile1Click();
    ASSERT_EQ(viewer->TabControl1->pageCount(), 1);

    // ... and the next completed point as soon as the datalogger has written it.
    ASSERT_NO_FATAL_FAILURE(runUntilPoint(QStringLiteral("Test Complete")));
    EXPECT_EQ(viewer->TabControl1->pageCount(), 2);
    EXPECT_EQ(viewer->StringGrid2->cells(3, 2), QStringLiteral("40.000000"));
    EXPECT_EQ(webcam->StillFileNames.size(), 3);
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(scriptedDialogs().texts().filter(QStringLiteral("Error creating")).isEmpty());

    // Removing the webcam takes its node off the port tree.
    QPointer<TVideoWindow> removed(webcam);
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    webcam->Button3Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(portNode(QStringLiteral("Webcam Video"))->count(), 0);
}

} // namespace
