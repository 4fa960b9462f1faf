#include "support/started_program.h"

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "app/program.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "forms/forms.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "interface/interface_file.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/datalogger_window.h"
#include "platform/clock.h"
#include "platform/manual_wait_hook.h"
#include "platform/port_names.h"
#include "services/screen_width.h"
#include "sim/pty_simulator.h"
#include "support/instrument_answers.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>
#include <optional>

void fitFrameToScreen()
{
    MainForm->setBounds(0, 0, screenWidth(), MainForm->height());
}

void StartedProgramTest::SetUp()
{
    ProgramTest::SetUp();
    beforeStart();
    setScreenWidthOverride(1920);
    frameHooks() = defaultFrameHooks();
    StartProgram();
    fitFrameToScreen();
    MainForm->Timer1Timer();
}

void StartedProgramTest::restartOnScreen(int width)
{
    EndProgram();
    instrumentWindowHost() = {};
    setScreenWidthOverride(width);
    StartProgram();
    fitFrameToScreen();
    MainForm->Timer1Timer();
}

void StartedProgramTest::TearDown()
{
    setManualWaitHook({});
    answering_.clear();
    EndProgram();
    frameHooks() = defaultFrameHooks();
    setScreenWidthOverride(std::nullopt);
    instrumentWindowHost() = {};
    clearTestComMappings();
}

TInterfaceWindow* StartedProgramTest::selector() const
{
    return dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
}

TDataloggerWindow* StartedProgramTest::datalogger() const
{
    return dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
}

bool StartedProgramTest::reloadThroughInterfaceFile(const QString& fileName)
{
    const QString path = QDir(testExecutableFolder()).filePath(fileName);
    if (!SaveInterfaceFile(path, *selector()) || !LoadInterfaceFile(path, *selector()))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!datalogger())
        MainForm->Datalogger1Click();
    return datalogger() != nullptr;
}

Form* StartedProgramTest::place(const QString& deviceName, const QString& port, PtySimulator* sim)
{
    if (sim)
        mapComNameForTest(port, sim->devicePath());
    TInterfaceWindow* interfaceWindow = selector();
    if (!interfaceWindow)
        return nullptr;
    TreeNode* portNode = nullptr;
    for (int i = 0; i < interfaceWindow->root()->count(); ++i)
        if (interfaceWindow->root()->item(i)->text() == port)
            portNode = interfaceWindow->root()->item(i);
    if (!portNode)
        portNode = interfaceWindow->addNode(interfaceWindow->root(), port);
    DraggedDeviceName = deviceName;
    interfaceWindow->selectNode(interfaceWindow->addNode(portNode, deviceName));
    interfaceWindow->OpenDeviceForSelectedNode(QString());
    return MainForm->findChildByCaption(deviceName + QStringLiteral(" on ") + port);
}

namespace {

struct Placement {
    QString device;
    QString port;
};

// A node text and a port under which the interface window creates a window of the class.
std::optional<Placement> placementOf(const QString& className)
{
    const QStringList ports{QStringLiteral("COM7"), DeviceNames[DeviceNameIndex::Ethernet],
                            DeviceNames[DeviceNameIndex::Webcam]};
    for (const QString& device : DeviceNames)
        for (const QString& port : ports)
            for (const CreationPlan& plan : deviceRegistry().plansFor(device, port))
                if (plan.canCreate() && plan.windowClass->className == className)
                    return Placement{device, port};
    return std::nullopt;
}

} // namespace

QStringList StartedProgramTest::placeableClasses()
{
    QStringList classes;
    for (const WindowClassEntry& entry : deviceRegistry().windowClasses())
        if (entry.factory && placementOf(entry.className))
            classes << entry.className;
    return classes;
}

Form* StartedProgramTest::placeClass(const QString& className)
{
    const std::optional<Placement> placement = placementOf(className);
    return placement ? place(placement->device, placement->port) : nullptr;
}

void StartedProgramTest::runWindow(InstrumentWindow* window, int ms, int tickMs)
{
    for (int t = 0; t < ms && window; t += tickMs) {
        Clock::advanceMs(tickMs);
        waitForInstrumentAnswers(*window);
        window->pollTick();
    }
}

bool StartedProgramTest::typeSetpointInDialog(InstrumentWindow* window, const QString& text)
{
    bool taken = false;
    QTimer::singleShot(0, SetpointWindow, [text, &taken] {
        SetpointWindow->Edit3->setText(text);
        SetpointWindow->Button1Click();
        // A refused text leaves the dialog open for a correction: the user gives up.
        taken = !SetpointWindow->visible();
        if (!taken)
            SetpointWindow->Button2Click();
    });
    const QPoint at = window->grid->cellRect(1, 1).center();
    window->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    return taken;
}

void StartedProgramTest::answerDuringWaits(PtySimulator& sim, InstrumentWindow* window)
{
    answering_.emplace_back(&sim, window);
    setManualWaitHook([this] { duringWait(); });
}

void StartedProgramTest::instrumentsAnswered()
{
    for (const auto& [sim, window] : answering_)
        if (window)
            answered(*sim, *window);
}

bool StartedProgramTest::answered(PtySimulator& sim, InstrumentWindow& window)
{
    if (!sim.waitUntilLineHeard())
        return false;
    SerialPort& port = window.port();
    return waitUntil([&] { return port.bytesTaken() + std::max(port.bytesWaiting(), 0) >= sim.bytesSentInAll(); });
}

int StartedProgramTest::chooseUnitsInDialog(InstrumentWindow* window, int row, int unit)
{
    int openedOn = -1;
    QTimer::singleShot(0, SelectUnitsWindow, [&] {
        openedOn = SelectUnitsWindow->ComboBox1->itemIndex();
        SelectUnitsWindow->ComboBox1->setItemIndex(unit);
        SelectUnitsWindow->Button1Click();
    });
    const QPoint at = window->grid->cellRect(2, row).center();
    window->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    return openedOn;
}
