// The readouts of the readout-family form as a user gets them: the F150 placed from the
// palette, the others opened from an interface file (the Prema on a COM port), each
// started against its instrument, collected by the datalogger, units set through the
// shared units dialog.

#include "app/main_form.h"
#include "devices/readouts/accutemp2_window.h"
#include "devices/readouts/f150_window.h"
#include "devices/readouts/hart1529_window.h"
#include "devices/readouts/php601_window.h"
#include "devices/readouts/prema3040_window.h"
#include "forms/forms.h"
#include "interface/drop_rules.h"
#include "interface/interface_file.h"
#include "interface/interface_file_record.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/fform_simulators.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"
#include "timer_stepper.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Owns one simulator per instrument, so all five can be connected at once, and supplies the
// helpers that step a window's timers and look up windows and datalogger rows.
class FFormBenchTest : public StartedProgramTest {
protected:
    // Runs the window's timers until done holds, each firing once its instrument
    // answered what it heard.
    bool drive(InstrumentWindow* window, PtySimulator& sim, std::vector<std::pair<Timer*, std::function<void()>>> timers,
               const std::function<bool()>& done, int stepMs = 100)
    {
        // The timers are fired by the stepper and not by a running event loop. Waiting for the
        // instrument before each firing keeps a tick from running ahead of an answer still on its
        // way. The result is false if done does not hold within the limit given to runUntil.
        TimerStepper stepper(window, std::move(timers), stepMs);
        stepper.beforeFiring = [&] { answered(sim, *window); };
        return stepper.runUntil(done, 120000);
    }
    template <class Window>
    Window* opened(const char* caption)
    {
        // Gives null both when no child has the caption and when the child is of another class, so
        // the caller must check the pointer before using it.
        return dynamic_cast<Window*>(MainForm->findChildByCaption(QString::fromLatin1(caption)));
    }
    QString liveName(const QString& part)
    {
        // Row 0 is skipped and the live channels are rows 1 to liveChannelCount(). The first match
        // wins; without a match the empty string returned makes the endsWith checks fail.
        TDataloggerWindow* logger = datalogger();
        for (int row = 1; row <= logger->liveChannelCount(); ++row)
            if (logger->DataGrid->cells(0, row).contains(part))
                return logger->DataGrid->cells(0, row);
        return {};
    }

    F150Simulator f150Sim;
    Hart1529Simulator hart;
    // The PHP 601 is run against the same simulator class as the F150, in an instance of its own
    // so that their recorded traffic stays apart.
    F150Simulator php;
    AccuTemp2Simulator accu;
    Prema3040Simulator prema;
};

TEST_F(FFormBenchTest, PlacedAndOpenedFromAFileTheyArePolledCollectedAndTakeTheirUnits)
{
    struct Placed {
        const char* device;
        const char* port;
        PtySimulator* sim;
    };
    // Device and port together form the captions looked up later: "Hart 1529 Chub" and "COM12"
    // become "Hart 1529 Chub on COM12".
    const Placed bench[] = {
        {"Hart 1529 Chub", "COM12", &hart},
        {"AOiP PHP 601", "COM13", &php},
        {"Techne Accu-Temp ll", "COM14", &accu},
        {"Prema 3040 Precision Thermometer", "COM15", &prema},
    };
    QByteArray file;
    for (const Placed& p : bench) {
        // The record keeps the plain COM name, and this mapping leads that name to the simulator's
        // device. It has to exist before a window opens its port.
        mapComNameForTest(QString::fromLatin1(p.port), p.sim->devicePath());
        InterfaceFileRecord record;
        record.port = QString::fromLatin1(p.port);
        record.device = QString::fromLatin1(p.device);
        file += record.toBytes();
    }
    // The Prema goes only on a COM port.
    const DropTarget ethernet{QStringLiteral("Ethernet"), false, true, QStringLiteral("My Computer"), false};
    EXPECT_FALSE(CanDropDevice(QStringLiteral("Prema 3040 Precision Thermometer"), ethernet).allowed);
    const QString path = besideExecutable(QStringLiteral("fform.int"));
    writeFile(path, file);
    ASSERT_TRUE(LoadInterfaceFile(path, *selector()));
    // Carries out pending deleteLater calls now, since they would otherwise wait for an event
    // loop, and objects already given up could still be around during the lookups below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainForm->Datalogger1Click();
    ASSERT_NE(datalogger(), nullptr);

    auto* f150 = placeWindow<TF150Window>(QStringLiteral("ASL F150 Precision Thermometer"), QStringLiteral("COM11"), &f150Sim);
    auto* hart1529 = opened<THART1529Window>("Hart 1529 Chub on COM12");
    auto* php601 = opened<TPHP601Window>("AOiP PHP 601 on COM13");
    auto* accuTemp = opened<TAccuTemp2Window>("Techne Accu-Temp ll on COM14");
    auto* prema3040 = opened<TPrema3040Window>("Prema 3040 Precision Thermometer on COM15");
    // One check covers all five pointers before the first is dereferenced; a wrong caption or
    // window class ends the test here.
    ASSERT_TRUE(f150 && hart1529 && php601 && accuTemp && prema3040);
    // Opened idle.
    EXPECT_FALSE(hart.waitForBytes(1, 50));
    EXPECT_TRUE(prema3040->Channels.empty());

    // Takes the base class so that it serves both the F150 and the PHP 601. The window pointer is
    // captured by value because the handlers outlive this call.
    const auto f150Timers = [](F150ReadoutWindow* w) {
        return std::vector<std::pair<Timer*, std::function<void()>>>{{w->Timer1, [w] { w->Timer1Timer(); }},
                                                                    {w->Timer2, [w] { w->Timer2Timer(); }}};
    };
    f150->Button1Click();
    ASSERT_TRUE(drive(f150, f150Sim, f150Timers(f150), [&] { return !f150->StringGrid1->cells(1, 1).isEmpty(); }));
    php601->Button1Click();
    ASSERT_TRUE(drive(php601, php, f150Timers(php601), [&] { return !php601->StringGrid1->cells(1, 1).isEmpty(); }));
    hart1529->Button1Click();
    // Waiting for row 4, the CH 4 row, takes the poll through to the fourth channel. Time moves in
    // steps of 2000 ms here instead of the default 100.
    ASSERT_TRUE(drive(hart1529, hart, {{hart1529->Timer1, [&] { hart1529->Timer1Timer(); }}},
                      [&] { return !hart1529->StringGrid1->cells(1, 4).isEmpty(); }, 2000));
    // Kept in a named list because it is used again after the unit change. drive takes its timers
    // by value and moves from that copy, so this list stays intact.
    const std::vector<std::pair<Timer*, std::function<void()>>> accuTimers{
        {accuTemp->Timer1, [&] { accuTemp->pollTick(); }}, {accuTemp->Timer2, [&] { accuTemp->Timer2Timer(); }}};
    accuTemp->Button1Click();
    ASSERT_TRUE(drive(accuTemp, accu, accuTimers, [&] { return !accuTemp->StringGrid1->cells(1, 1).isEmpty(); }));
    const std::vector<std::pair<Timer*, std::function<void()>>> premaTimers{
        {prema3040->Timer1, [&] { prema3040->Timer1Timer(); }}};
    // The Prema's channel list was empty when checked above, so this click comes before the start;
    // a reading must then appear in row 1.
    prema3040->Button7Click();
    prema3040->Button1Click();
    ASSERT_TRUE(drive(prema3040, prema, premaTimers, [&] { return !prema3040->StringGrid1->cells(1, 1).isEmpty(); }));

    // Collected only after each window has shown a reading, as the names and the count below are
    // read from the datalogger's rows.
    datalogger()->CollectDeviceReadings();
    // contains finds the row and endsWith then checks its port, leaving whatever stands before the
    // device name open.
    EXPECT_TRUE(liveName(QStringLiteral(" F150  A0")).endsWith(QStringLiteral(" F150  A0 COM11")));
    EXPECT_TRUE(liveName(QStringLiteral(" HART 1529  CH 4")).endsWith(QStringLiteral(" HART 1529  CH 4 COM12")));
    EXPECT_TRUE(liveName(QStringLiteral(" PHP 601  B0")).endsWith(QStringLiteral(" PHP 601  B0 COM13")));
    EXPECT_TRUE(liveName(QStringLiteral(" Accu-Temp ll  A0")).endsWith(QStringLiteral(" Accu-Temp ll  A0 COM14")));
    EXPECT_TRUE(liveName(QStringLiteral(" Prema 3040  MAR")).endsWith(QStringLiteral(" Prema 3040  MAR COM15")));
    // In the order of the checks above: two channels for the F150, four for the 1529, two for the
    // PHP 601, two for the Accu-Temp and one for the Prema, 11 in all.
    EXPECT_EQ(datalogger()->liveChannelCount(), 2 + 4 + 2 + 2 + 1);

    // The units dialog: F150 A0 in Kelvin, 1529 CH 2 in Fahrenheit, Accu-Temp A0 in
    // Kelvin, Prema MAR in Fahrenheit; each reaches the instrument at the channel's turn.
    EXPECT_EQ(chooseUnitsInDialog(f150, 1, 2), 0);
    ASSERT_TRUE(drive(f150, f150Sim, f150Timers(f150), [&] { return f150->StringGrid1->cells(2, 1) == "K"; }));
    // The grid alone would not prove that the instrument was told, so the command is looked up
    // among those the simulator recorded.
    EXPECT_TRUE(f150Sim.read([](const F150Instrument& m) { return m.unitCommands; }).contains("SENSE:TEMP:UNIT K"));
    EXPECT_EQ(chooseUnitsInDialog(hart1529, 2, 1), 0);
    ASSERT_TRUE(drive(hart1529, hart, {{hart1529->Timer1, [&] { hart1529->Timer1Timer(); }}},
                      [&] { return hart1529->StringGrid1->cells(2, 2) == "F"; }, 2000));
    EXPECT_EQ(chooseUnitsInDialog(accuTemp, 1, 2), 0);
    ASSERT_TRUE(drive(accuTemp, accu, accuTimers, [&] { return accuTemp->StringGrid1->cells(2, 1) == "K"; }));
    EXPECT_EQ(chooseUnitsInDialog(prema3040, 1, 1), 0);
    ASSERT_TRUE(drive(prema3040, prema, premaTimers, [&] { return prema3040->StringGrid1->cells(2, 1) == "F"; }));
    // Looks at the latest reading only, since those taken before the change were made in the
    // earlier unit.
    EXPECT_TRUE(prema.read([](const Prema3040Instrument& m) { return m.readings.last(); }).contains("TF"));
    // A second collection is needed to bring the new units into the datalogger, whose rows date
    // from the one before the dialogs.
    datalogger()->CollectDeviceReadings();
    const auto unitsOf = [&](const QString& channel) {
        TDataloggerWindow* logger = datalogger();
        for (int row = 1; row <= logger->liveChannelCount(); ++row)
            if (logger->DataGrid->cells(0, row).contains(channel))
                return logger->DataGrid->cells(2, row);
        // An unknown channel gives an empty unit, which fails the comparisons below.
        return QString();
    };
    EXPECT_EQ(unitsOf(QStringLiteral(" F150  A0")), QStringLiteral("K"));
    EXPECT_EQ(unitsOf(QStringLiteral(" HART 1529  CH 2")), QStringLiteral("F"));
    EXPECT_EQ(unitsOf(QStringLiteral(" Accu-Temp ll  A0")), QStringLiteral("K"));
    EXPECT_EQ(unitsOf(QStringLiteral(" Prema 3040  MAR")), QStringLiteral("F"));
}

}
