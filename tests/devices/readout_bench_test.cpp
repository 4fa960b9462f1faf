// The Dostmann, Jofra DTI-1000 and Anville windows as a user gets them: opened from an
// interface file on their COM ports, started against their instruments, collected by
// the datalogger, the Dostmann units set through the units dialog.

#include "app/main_form.h"
#include "devices/readouts/anville415_window.h"
#include "devices/readouts/dostmann4200_window.h"
#include "devices/readouts/dostmann600_window.h"
#include "devices/readouts/dostmann_dmm1000_window.h"
#include "devices/readouts/jofra_dti_window.h"
#include "forms/forms.h"
#include "interface/drop_rules.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "logger/datalogger_window.h"
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "services/text_tables.h"
#include "sim/anville_simulator.h"
#include "sim/dostmann_simulator.h"
#include "sim/jofra_dti_simulator.h"
#include "sim/vexa10_simulator.h"
#include "support/bench_file.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_files.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Every test gets its own set of simulators, since gtest builds a new fixture object for each one.
// They are held as members because loadBenchFile is handed their addresses and drive keeps going
// back to them through the whole test.
class ReadoutBenchTest : public StartedProgramTest {
protected:
    // Ticks the window until done holds, each tick once the instrument has heard the
    // window's last command.
    void drive(InstrumentWindow* window, PtySimulator& sim, const std::function<bool()>& done)
    {
        // The condition is tried before each tick, so one that already holds costs none. Forty
        // turns are the limit: a window that never gets there fails at the expectation below
        // instead of hanging the test.
        for (int i = 0; i < 40 && !done(); ++i) {
            // Trimmed of surrounding whitespace such as a line end, so that it compares with the
            // request as the simulator records it.
            const QByteArray last = window->lastRequest().trimmed();
            // Before the first command there is nothing to wait for. A wait that runs out is no
            // failure in itself; the tick follows anyway and the final expectation decides.
            if (!last.isEmpty())
                waitUntil([&] { return sim.requests().endsWith(last); });
            runWindow(window, 1000);
        }
        // An EXPECT, so the caller carries on after a failure, and later checks on the same window
        // may then fail as well.
        EXPECT_TRUE(done());
    }
    // The live channels whose names hold the prefix, with their current-row marks.
    QStringList marksOf(const QString& prefix)
    {
        QStringList marks;
        TDataloggerWindow* logger = datalogger();
        // Row 0 is not a channel, so channels run from 1 to the count inclusive. The name is in
        // column 0 and starts with the channel's number, as in "1 Dostm 4200  Ch A COM21", so the
        // text is looked for anywhere in it.
        for (int row = 1; row <= logger->liveChannelCount(); ++row)
            if (logger->DataGrid->cells(0, row).contains(prefix))
                marks << logger->DataGrid->cells(5, row);
        return marks;
    }

    DostmannSimulator atp{2};
    DostmannSimulator ddm{2};
    Vexa10Simulator p600;
    JofraDtiSimulator dti;
    AnvilleSimulator anville;
};

TEST_F(ReadoutBenchTest, AnInterfaceFileOpensEachOnItsPortAndTheDataloggerCollectsThem)
{
    // Device and port together make the captions searched for below: "Dostmann 600" and "COM23"
    // give "Dostmann 600 on COM23".
    ASSERT_TRUE(loadBenchFile(*selector(), QStringLiteral("readouts.int"),
                              {{"Dostmann ATP4200", "COM21", &atp},
                               {"Dostmann DDM1000", "COM22", &ddm},
                               {"Dostmann 600", "COM23", &p600},
                               {"Jofra DTI-1000", "COM24", &dti},
                               {"Anville 425", "COM25", &anville}}));
    EXPECT_TRUE(scriptedDialogs().texts(QStringLiteral("information")).contains(MessageTexts[11].current));
    MainForm->Datalogger1Click();
    ASSERT_NE(datalogger(), nullptr);

    // The cast gives null for a window of another class, so the assertion after these five lookups
    // checks the types as well as the captions.
    auto* atpWindow = dynamic_cast<TDostmann4200Window*>(MainForm->findChildByCaption("Dostmann ATP4200 on COM21"));
    auto* ddmWindow = dynamic_cast<TDostmannDMM1000Window*>(MainForm->findChildByCaption("Dostmann DDM1000 on COM22"));
    auto* p600Window = dynamic_cast<TDostmann600Window*>(MainForm->findChildByCaption("Dostmann 600 on COM23"));
    auto* dtiWindow = dynamic_cast<TJofraDTIWindow*>(MainForm->findChildByCaption("Jofra DTI-1000 on COM24"));
    auto* anvilleWindow = dynamic_cast<TAnville415Window*>(MainForm->findChildByCaption("Anville 425 on COM25"));
    ASSERT_TRUE(atpWindow && ddmWindow && p600Window && dtiWindow && anvilleWindow);
    // One heading row and sixteen channels, which is why the Anville is later driven until row 16
    // is filled.
    EXPECT_EQ(anvilleWindow->StringGrid1->rowCount(), 17);
    EXPECT_TRUE(anvilleWindow->RadioButton2->checked());
    EXPECT_TRUE(anvilleWindow->RadioButton4->checked());
    EXPECT_EQ(dtiWindow->StringGrid1->cells(0, 2), QStringLiteral("Ch B"));

    // Each is idle until started.
    EXPECT_FALSE(atp.waitForBytes(1, 50));
    atpWindow->Button30Click();
    // Driving stops at the first check that finds row 2 filled. That leaves the second channel as
    // the one read last, which the marks compared further down depend on.
    drive(atpWindow, atp, [&] { return !atpWindow->StringGrid1->cells(1, 2).isEmpty(); });
    ddmWindow->Button30Click();
    drive(ddmWindow, ddm, [&] { return !ddmWindow->StringGrid1->cells(1, 2).isEmpty(); });
    p600Window->Button1Click();
    drive(p600Window, p600, [&] { return !p600Window->StringGrid1->cells(1, 2).isEmpty(); });
    anvilleWindow->Button1Click();
    drive(anvilleWindow, anville, [&] { return !anvilleWindow->StringGrid1->cells(1, 16).isEmpty(); });
    dtiWindow->Button1Click();
    // Stepped by hand: Timer3Timer runs only once the whole answer to Timer1Timer is waiting, 33
    // bytes the first time and 9 the next two. The count must match exactly, so bytes left over
    // from an earlier answer would fail the next wait.
    for (int length : {33, 9, 9}) {
        dtiWindow->Timer1Timer();
        ASSERT_TRUE(waitUntil([&] { return dtiWindow->port().bytesWaiting() == length; }));
        dtiWindow->Timer3Timer();
    }
    EXPECT_EQ(dtiWindow->StringGrid1->cells(1, 1), QStringLiteral("25.00"));

    TDataloggerWindow* logger = datalogger();
    logger->CollectDeviceReadings();
    // Two channels each from the four two-row windows and sixteen from the Anville: 4 * 2 + 16 =
    // 24.
    EXPECT_EQ(logger->liveChannelCount(), 24);
    // The Dostmann windows mark the row read last; the P600 and the DTI-1000 none; the
    // Anville every logged row.
    EXPECT_EQ(marksOf(QStringLiteral(" Dostm 4200  ")), (QStringList{"", "*"}));
    EXPECT_EQ(marksOf(QStringLiteral(" Dostm 1000  ")), (QStringList{"", "*"}));
    EXPECT_EQ(marksOf(QStringLiteral(" Dost 600  ")), (QStringList{"", ""}));
    EXPECT_EQ(marksOf(QStringLiteral(" DTI-1000  ")), (QStringList{"", ""}));
    // Opened as an Anville 425, but its channels are listed under 415.
    EXPECT_EQ(marksOf(QStringLiteral(" 415  ")), QStringList(16, QStringLiteral("*")));
    EXPECT_EQ(logger->DataGrid->cells(0, 1), QStringLiteral("1 Dostm 4200  Ch A COM21"));

    // Units through the shared dialog: Fahrenheit for the ATP4200's Ch A, Kelvin for
    // the DDM1000's Chan 2.
    EXPECT_EQ(chooseUnitsInDialog(atpWindow, 1, 1), 0);
    // Two stages: first the instrument has to take the new unit, then the window has to show it in
    // the row.
    drive(atpWindow, atp, [&] { return atp.unitCode() == 3; });
    drive(atpWindow, atp, [&] { return atpWindow->StringGrid1->cells(2, 1) == QStringLiteral("Fah"); });
    // Counted before the dialog is used; a later count could already include the unit command, and
    // the search would then miss it.
    const int ddmBefore = ddm.requestCount();
    EXPECT_EQ(chooseUnitsInDialog(ddmWindow, 2, 2), 3);
    drive(ddmWindow, ddm, [&] { return ddmWindow->StringGrid1->cells(2, 2) == QStringLiteral("K"); });
    // The cycle goes on meanwhile, so the unit command is looked for among what followed.
    EXPECT_TRUE(ddm.requests().mid(ddmBefore).contains(QByteArray("u\x02", 2)));
}

TEST_F(ReadoutBenchTest, TheDti1000AndTheAnvilleGoOnlyOnACom)
{
    // The COM and Ethernet targets differ in nothing but their name, so the name alone has to
    // decide between them. The instrument target carries COM3 in its fourth field instead, which
    // must not be enough to allow the drop.
    const DropTarget com{QStringLiteral("COM3"), false, true, QStringLiteral("My Computer"), false};
    const DropTarget instrument{QStringLiteral("Hart 1529 Chub"), false, false, QStringLiteral("COM3"), false};
    const DropTarget ethernet{QStringLiteral("Ethernet"), false, true, QStringLiteral("My Computer"), false};
    for (const char* device : {"Jofra DTI-1000", "Anville 410", "Anville 415", "Anville 420", "Anville 425"}) {
        const QString name = QString::fromLatin1(device);
        EXPECT_TRUE(CanDropDevice(name, com).allowed) << device;
        const DropDecision onInstrument = CanDropDevice(name, instrument);
        EXPECT_FALSE(onInstrument.allowed) << device;
        EXPECT_EQ(onInstrument.messageText(), MessageTexts[8].current) << device;
        EXPECT_FALSE(CanDropDevice(name, ethernet).allowed) << device;
    }
}

}
