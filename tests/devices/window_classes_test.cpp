// Every registered window class, created as the program creates it, checked for the
// wiring every window needs: distinct component names, the dialog rows its registry
// entry carries, and a handler for every handler name the registry's rows give.

#include "devices/common/frames/instrument_window.h"
#include "forms/forms.h"
#include "forms/named_handler.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "services/setpoint_receiver.h"
#include "sim/julabo_simulator.h"
#include "support/started_program.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every click handler the registry's rows name for windows of the class: the units
// dialog's apply handler, the frame's tips switch and the calls of the creation keys
// that create the class (on a serial port or as the network class on "Ethernet").
QStringList namedHandlers(const WindowClassEntry& entry)
{
    QStringList names;
    if (entry.unitsDialog && entry.unitsDialog->target == UnitsDialogRow::Target::UnitLabel)
        names << entry.unitsDialog->applyHandler;
    if (!entry.tipsSwitch.isEmpty())
        names << entry.tipsSwitch;
    for (const CreationKey& key : deviceRegistry().creationKeys()) {
        if (key.windowClass != entry.className && key.networkWindowClass != entry.className)
            continue;
        for (const ModelSetting& setting : key.settings)
            if (setting.action == SettingAction::Call)
                names << setting.component;
    }
    return names;
}

// What a window of the class lacks of the wiring every window needs, one line each.
QStringList wiringFaults(const Form& window, const WindowClassEntry& entry)
{
    QStringList faults;
    // The datalogger and the dialogs find components by name: a frame name the window
    // also uses would hide one of the two.
    QSet<QString> seen;
    for (QObject* component : window.components()) {
        const QString name = component->objectName();
        if (seen.contains(name))
            faults << QStringLiteral("component named twice: ") + name;
        seen.insert(name);
    }
    // A named handler that finds nothing would make the dialog or button do nothing.
    for (const QString& handler : namedHandlers(entry))
        if (!hasClickHandler(window, handler))
            faults << QStringLiteral("no handler ") + handler;
    if (entry.setpointDialog) {
        if (window.component(QStringLiteral("Edit1")) == nullptr)
            faults << QStringLiteral("setpoint dialog without Edit1");
        if (!entry.setpointDialog->send && dynamic_cast<const SetpointReceiver*>(&window) == nullptr)
            faults << QStringLiteral("setpoint dialog without a receiver");
    }
    if (entry.unitsDialog && entry.unitsDialog->target == UnitsDialogRow::Target::UnitLabel) {
        for (const char* label : {"UnitLabel", "ChannelLabel"})
            if (window.component(QString::fromLatin1(label)) == nullptr)
                faults << QStringLiteral("units dialog without ") + QString::fromLatin1(label);
    }
    return faults;
}

class WindowClassesTest : public StartedProgramTest {
protected:
    // A window of the class as the program creates it: placed on the port where a
    // palette drop creates it, or else made by its factory as the link makes its windows.
    Form* create(const QString& className)
    {
        if (placeableClasses().contains(className))
            return placeClass(className);
        const WindowClassEntry* entry = deviceRegistry().windowClass(className);
        return entry && entry->factory ? entry->factory() : nullptr;
    }
};

TEST_F(WindowClassesTest, EveryRegisteredClassHasDistinctComponentNamesItsDialogRowsAndItsNamedHandlers)
{
    QStringList classes;
    for (const WindowClassEntry& entry : deviceRegistry().windowClasses())
        if (entry.factory)
            classes << entry.className;
    // A network class is placed on "Ethernet" and checked like the others.
    for (const char* className : {"TJulaboBathWindow", "TOmbrelTCPWindow", "TSwitchboxWindow", "TVexa7Window"})
        ASSERT_TRUE(classes.contains(QString::fromLatin1(className))) << className;
    ASSERT_TRUE(placeableClasses().contains(QStringLiteral("TOmbrelTCPWindow")));
    for (const QString& className : classes) {
        SCOPED_TRACE(className.toStdString());
        Form* window = create(className);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->className(), className);
        EXPECT_EQ(wiringFaults(*window, *deviceRegistry().windowClass(className)), QStringList());
        window->close();
    }
}

// The check must see a row whose handler name finds nothing, whichever row names it.
TEST_F(WindowClassesTest, AHandlerNameThatFindsNothingIsAFault)
{
    const QString className = QStringLiteral("TVexa7Window");
    Form* window = placeClass(className);
    ASSERT_NE(window, nullptr);
    WindowClassEntry& entry = *deviceRegistry().windowClass(className);
    ASSERT_TRUE(entry.unitsDialog);
    // The program's registry is shared by the tests that follow: its row is put back.
    struct Restore {
        WindowClassEntry& entry;
        const WindowClassEntry saved;
        ~Restore() { entry = saved; }
    } restore{entry, entry};
    ASSERT_EQ(wiringFaults(*window, entry), QStringList());

    struct Case {
        const char* row;
        std::function<void(WindowClassEntry&)> misname;
        const char* fault;
    };
    const Case cases[] = {
        {"units apply: no such component", [](WindowClassEntry& e) { e.unitsDialog->applyHandler = "Button99Click"; },
         "no handler Button99Click"},
        {"units apply: not a click handler's name", [](WindowClassEntry& e) { e.unitsDialog->applyHandler = "Button3"; },
         "no handler Button3"},
        {"tips switch: a component without a click handler", [](WindowClassEntry& e) { e.tipsSwitch = "Label2Click"; },
         "no handler Label2Click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        c.misname(entry);
        EXPECT_EQ(wiringFaults(*window, entry), QStringList{QString::fromLatin1(c.fault)});
        entry = restore.saved;
    }
    window->close();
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
