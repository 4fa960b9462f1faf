// Every built window class, created as the program creates it, checked for the
// wiring every window needs: distinct component names and the dialog rows its
// registry entry must carry.

#include "devices/common/instrument_window.h"
#include "forms/forms.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "logger/setpoint_receiver.h"
#include "sim/julabo_simulator.h"
#include "support/started_program.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// A device name the palette places that creates a window of the class.
QString deviceNameOf(const QString& className)
{
    for (const QString& name : DeviceNames) {
        for (const CreationPlan& plan : deviceRegistry().plansFor(name, QStringLiteral("COM7")))
            if (plan.windowClass && plan.windowClass->className == className)
                return name;
    }
    return {};
}

QStringList builtClasses()
{
    QStringList classes;
    for (const WindowClassEntry& entry : deviceRegistry().windowClasses())
        if (entry.factory && !deviceNameOf(entry.className).isEmpty())
            classes << entry.className;
    return classes;
}

class WindowClassesTest : public StartedProgramTest {};

TEST_F(WindowClassesTest, EveryBuiltClassHasDistinctComponentNamesAndItsDialogRows)
{
    const QStringList classes = builtClasses();
    ASSERT_TRUE(classes.contains(QStringLiteral("TJulaboBathWindow")));
    for (const QString& className : classes) {
        SCOPED_TRACE(className.toStdString());
        Form* window = place(deviceNameOf(className), QStringLiteral("COM7"));
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->className(), className);

        // The datalogger and the dialogs find components by name: a frame name the
        // window also uses would hide one of the two.
        QSet<QString> seen;
        for (QObject* component : window->components()) {
            const QString name = component->objectName();
            EXPECT_FALSE(seen.contains(name)) << "component named twice: " << name.toStdString();
            seen.insert(name);
        }

        const WindowClassEntry* entry = deviceRegistry().windowClass(className);
        if (entry->setpointDialog) {
            EXPECT_NE(window->component(QStringLiteral("Edit1")), nullptr);
            EXPECT_NE(dynamic_cast<SetpointReceiver*>(window), nullptr);
        }
        if (entry->unitsDialog && entry->unitsDialog->target == UnitsDialogRow::Target::UnitLabel) {
            EXPECT_NE(window->component(QStringLiteral("UnitLabel")), nullptr);
            EXPECT_NE(window->component(QStringLiteral("ChannelLabel")), nullptr);
        }
        window->close();
    }
}

TEST_F(WindowClassesTest, TheDialogTablesAreInstalledWithTheRegistry)
{
    for (const char* className : {"TJulaboBathWindow", "THaakeBathWindow", "THart7012Window", "TLaudaBathWindow",
                                  "TVWRBathWindow", "TFluke6109WellWindow", "TMensorCPC3000Window", "TASLBxxxWindow"}) {
        const WindowClassEntry* entry = deviceRegistry().windowClass(QString::fromLatin1(className));
        ASSERT_NE(entry, nullptr) << className;
        EXPECT_TRUE(entry->setpointDialog) << className;
        EXPECT_FALSE(entry->setpointDialog->checksModelRange) << className;
    }
    EXPECT_TRUE(deviceRegistry().windowClass(QStringLiteral("TAdditel875Window"))->setpointDialog->checksModelRange);
    // Readers that open the dialog but are not served.
    EXPECT_FALSE(deviceRegistry().windowClass(QStringLiteral("TPellworthWindow"))->setpointDialog);
    EXPECT_FALSE(deviceRegistry().windowClass(QStringLiteral("TVexa10Window"))->setpointDialog);

    const WindowClassEntry* f250 = deviceRegistry().windowClass(QStringLiteral("TF250Window"));
    ASSERT_TRUE(f250->unitsDialog);
    EXPECT_TRUE(f250->unitsDialog->cancelClearsUnit);
    EXPECT_TRUE(deviceRegistry().windowClass(QStringLiteral("TVexa7Window"))->unitsDialog);
    EXPECT_FALSE(deviceRegistry().windowClass(QStringLiteral("TVexa7Window"))->unitsDialog->cancelClearsUnit);
    EXPECT_EQ(deviceRegistry().windowClass(QStringLiteral("TTempmasterWindow"))->unitsDialog->target,
              UnitsDialogRow::Target::UnitRadioButtons);
    EXPECT_FALSE(deviceRegistry().windowClass(QStringLiteral("TOmbrelWindow"))->unitsDialog);
}

TEST_F(WindowClassesTest, TheSetpointDialogReachesAJulaboBathThroughItsCell)
{
    JulaboSimulator sim(21.25, 30.0);
    ASSERT_TRUE(sim.isOpen());
    sim.setDriftStep(0);
    auto* bath = dynamic_cast<InstrumentWindow*>(
        place(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM5"), &sim));
    ASSERT_NE(bath, nullptr);
    bath->startClicked();
    runWindow(bath, 1000, 200);
    typeSetpointInDialog(bath, QStringLiteral("45.5"));
    EXPECT_EQ(bath->setpointEdit->text(), QStringLiteral("45.5"));
    for (int i = 0; i < 40 && sim.setpoint() != 45.5; ++i)
        runWindow(bath, 10000, 10000);
    EXPECT_DOUBLE_EQ(sim.setpoint(), 45.5);
}

}
