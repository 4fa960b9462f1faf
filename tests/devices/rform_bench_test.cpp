// The CTR3000 and an F250 with two boxes as a user gets them: opened from an interface
// file on their COM ports, started against their instruments, collected by the
// datalogger, their units set (and, for the F250, cleared) through the units dialog.

#include "app/main_form.h"
#include "devices/readouts/ctr3000_window.h"
#include "devices/readouts/f250_window.h"
#include "forms/forms.h"
#include "interface/device_names.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "sim/rform_simulators.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"
#include "timer_stepper.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class RFormBenchTest : public StartedProgramTest {
protected:
    QStringList liveNames()
    {
        QStringList names;
        TDataloggerWindow* logger = datalogger();
        for (int row = 1; row <= logger->liveChannelCount(); ++row)
            names << logger->DataGrid->cells(0, row);
        return names;
    }
    // One F250 reader tick once its instrument has answered what it was asked.
    void tick(TF250Window* window)
    {
        answered(f250, *window);
        Clock::advanceMs(200);
        window->F250TimerTimer();
    }
    bool tickUntil(TF250Window* window, const std::function<bool()>& done)
    {
        for (int i = 0; i < 40 && !done(); ++i)
            tick(window);
        return done();
    }
    // Opens the units dialog from a row's units cell and cancels it.
    void cancelUnitsInDialog(InstrumentWindow* window, int row)
    {
        QTimer::singleShot(0, SelectUnitsWindow, [] { SelectUnitsWindow->Button2Click(); });
        const QPoint at = window->grid->cellRect(2, row).center();
        window->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }

    Ctr3000Simulator ctr;
    F250Simulator f250;
};

TEST_F(RFormBenchTest, AnInterfaceFileOpensBothAndTheirUnitsGoThroughTheDialog)
{
    mapComNameForTest(QStringLiteral("COM31"), ctr.devicePath());
    mapComNameForTest(QStringLiteral("COM32"), f250.devicePath());
    InterfaceFileRecord ctrRecord;
    ctrRecord.port = QStringLiteral("COM31");
    ctrRecord.device = QStringLiteral("WIKA CTR3000");
    InterfaceFileRecord f250Record;
    f250Record.port = QStringLiteral("COM32");
    f250Record.device = DeviceNames[DeviceNameIndex::F250];
    f250Record.flags[0] = f250Record.flags[1] = true;
    f250Record.values[0] = 8;
    f250Record.values[1] = 16;
    const QString path = besideExecutable(QStringLiteral("rform.int"));
    writeFile(path, ctrRecord.toBytes() + f250Record.toBytes());
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainForm->Datalogger1Click();
    ASSERT_NE(datalogger(), nullptr);

    auto* ctrWindow = dynamic_cast<TCTR3000Window*>(MainForm->findChildByCaption("WIKA CTR3000 on COM31"));
    auto* f250Window = dynamic_cast<TF250Window*>(
        MainForm->findChildByCaption("ASL F250 Precision Thermometer on COM32"));
    ASSERT_TRUE(ctrWindow && f250Window);
    EXPECT_TRUE(f250Window->RadioButton20->checked());
    EXPECT_FALSE(f250Window->CheckBox4->checked());
    EXPECT_TRUE(f250Window->CheckBox6->checked());
    EXPECT_EQ(f250Window->Label28->caption(), QStringLiteral("SB250-16"));
    ASSERT_EQ(f250Window->StringGrid1->rowCount(), 25);
    EXPECT_EQ(f250Window->StringGrid1->cells(0, 9), QStringLiteral("B00"));
    EXPECT_EQ(f250Window->StringGrid1->cells(0, 24), QStringLiteral("B15"));
    f250.change([](F250Instrument& m) {
        m.boxA = 8;
        m.boxB = 16;
    });

    // Both idle until started.
    EXPECT_FALSE(ctr.waitForBytes(1, 50));
    TimerStepper ctrTimers(ctrWindow, {{ctrWindow->Timer1, [&] { ctrWindow->Timer1Timer(); }},
                                       {ctrWindow->F200Timer, [&] { ctrWindow->F200TimerTimer(); }}});
    ctrWindow->Button1Click();
    ASSERT_TRUE(ctrTimers.runUntil([&] { return !ctrWindow->StringGrid1->cells(1, 2).isEmpty(); }));
    f250Window->Button1Click();
    ASSERT_TRUE(tickUntil(f250Window, [&] { return !f250Window->StringGrid1->cells(1, 9).isEmpty(); }));
    ASSERT_TRUE(tickUntil(f250Window, [&] { return !f250Window->StringGrid1->cells(1, 1).isEmpty(); }));

    datalogger()->CollectDeviceReadings();
    EXPECT_EQ(liveNames(), (QStringList{"1 CTR3000  Chan 1 COM31", "2 CTR3000  Chan 2 COM31",
                                        "3 F250  A00 COM32", "4 F250  B00 COM32"}));

    // The CTR3000's dialog opens on what the cell shows, and the unit reaches the
    // instrument at the channel's next turn.
    EXPECT_EQ(chooseUnitsInDialog(ctrWindow, 2, 2), 0);
    EXPECT_EQ(ctrWindow->channelUnits(2), 2);
    ASSERT_TRUE(ctrTimers.runUntil([&] { return ctrWindow->StringGrid1->cells(2, 2) == QStringLiteral("K"); }));
    EXPECT_EQ(ctr.read([](const Ctr3000Instrument& m) { return m.units.value(2); }), 3);
    EXPECT_EQ(chooseUnitsInDialog(ctrWindow, 1, 3), 0);
    ASSERT_TRUE(ctrTimers.runUntil([&] { return ctrWindow->StringGrid1->cells(2, 1) == QStringLiteral("R"); }));
    EXPECT_EQ(chooseUnitsInDialog(ctrWindow, 1, 3), 3);

    // The F250: Kelvin for "B00" ("OHM" names no unit, so the dialog opens on the choice
    // it had); Cancel for "A00" sends no unit command for it again.
    EXPECT_EQ(f250Window->StringGrid1->cells(2, 9), QStringLiteral("OHM"));
    EXPECT_EQ(chooseUnitsInDialog(f250Window, 9, 2), 3);
    ASSERT_TRUE(tickUntil(f250Window, [&] { return f250Window->StringGrid1->cells(2, 9) == QStringLiteral("KEL"); }));
    EXPECT_TRUE(f250.receivedText().contains("U1\r\nMJ\r\nMJSB00\n"));
    cancelUnitsInDialog(f250Window, 1);
    EXPECT_EQ(f250Window->channelList().front().unitCode, -1);
    answered(f250, *f250Window);
    f250.clearRecords();
    ASSERT_TRUE(tickUntil(f250Window, [&] { return f250.receivedText().count("SA00\n") == 2; }));
    EXPECT_EQ(f250.receivedText().count("U0"), 0);
    EXPECT_TRUE(f250.receivedText().contains("MI\r\nMISA00\n"));
}

}
