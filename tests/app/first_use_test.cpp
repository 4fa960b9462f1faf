// What a user meets in the first hour with the program, tried through the program as it
// starts: the mouse after a modal form, interface files naming ports this computer lacks,
// the start without a saved interface, ports that cannot be opened, the interface window
// on a small screen and the website item without a browser.

#include "app/about_box.h"
#include "app/main_form.h"
#include "app/program.h"
#include "services/screen_width.h"
#include "services/text_tables.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/precision/ombrel_channel_dialog.h"
#include "forms/forms.h"
#include "interface/device_names.h"
#include "interface/interface_file.h"
#include "interface/interface_file_record.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/results_folder_window.h"
#include "platform/app_paths.h"
#include "platform/port_names.h"
#include "sim/julabo_simulator.h"
#include "sim/pty_simulator.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "support/started_program.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A device path no computer has, for a port name that is listed but cannot be opened.
const QString MissingDevice = QStringLiteral("/nonexistent-kelmar/ttyUSB7");

class FirstUseTest : public StartedProgramTest {
protected:
    // A port in the tree whose device is not there.
    void listMissingPort(const QString& port)
    {
        mapComNameForTest(port, MissingDevice);
        selector()->RefreshPortTree();
    }

    InstrumentWindow* instrument(const QString& caption) const
    {
        return dynamic_cast<InstrumentWindow*>(MainForm->findChildByCaption(caption));
    }

    static QStringList logOf(InstrumentWindow* window) { return window->logMemo->lines().toStringList(); }

    static QByteArray record(const QString& port, const QString& device)
    {
        InterfaceFileRecord r;
        r.port = port;
        r.device = device;
        return r.toBytes();
    }

    static QString writeDefaultInterface(const QByteArray& bytes)
    {
        const QString path = besideExecutable(QStringLiteral("default.int"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Boxes telling a port cannot be opened: the program's message, or the switchboxes'
    // own warning, each followed by the port line.
    static int openFailureBoxes()
    {
        const QStringList shown = scriptedDialogs().texts();
        return int(std::count_if(shown.begin(), shown.end(), [](const QString& text) {
            return text.startsWith(MessageTexts[14].current) || text.startsWith(QStringLiteral("Cannot open serial port"));
        }));
    }

    static void writeComports(const QByteArray& content)
    {
        QFile file(besideExecutable(QStringLiteral("comports.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

// ---------------------------------------------------------------- the mouse after a modal form

// Whether a press of the mouse on the frame's status panel reaches the frame, as the
// system delivers it: a window still blocked by a modal form never sees it.
bool frameTakesMouse()
{
    struct PressSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            seen = seen || event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } press;
    QWindow* window = MainForm->windowHandle();
    if (window == nullptr)
        return false;
    window->installEventFilter(&press);
    const QPoint at = MainForm->Panel7->mapTo(MainForm, MainForm->Panel7->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    window->removeEventFilter(&press);
    return press.seen;
}

// Runs press once the form is up and modal (inside its modal loop).
void whenModal(std::function<void(QWidget&)> press)
{
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [press, attempt] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            press(*modal);
            return;
        }
        QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

void clickButton(QWidget& form, const char* name)
{
    auto* button = form.findChild<Button*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

TEST_F(FirstUseTest, EveryModalFormLeavesTheFrameAnsweringTheMouse)
{
    ASSERT_TRUE(frameTakesMouse()) << "before any form";
    auto* bath = dynamic_cast<InstrumentWindow*>(place(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM7")));
    auto* thermometer = dynamic_cast<InstrumentWindow*>(place(QStringLiteral("Labfacility Tempmaster"), QStringLiteral("COM8")));
    ASSERT_NE(bath, nullptr);
    ASSERT_NE(thermometer, nullptr);

    struct Case {
        const char* form;
        std::function<void()> open;   // returns once the form is closed
    };
    const Case cases[] = {
        {"About box, OK clicked",
         [] {
             whenModal([](QWidget& box) { clickButton(box, "OKButton"); });
             MainForm->AboutKelmar1->click();
         }},
        {"About box, Enter pressed",
         [] {
             whenModal([](QWidget& box) {
                 auto* ok = box.findChild<Button*>(QStringLiteral("OKButton"));
                 ASSERT_NE(ok, nullptr);
                 ok->setFocus();
                 QTest::keyClick(ok, Qt::Key_Return);
             });
             MainForm->AboutKelmar1->click();
         }},
        {"setpoint dialog", [this, bath] { typeSetpointInDialog(bath, QStringLiteral("25")); }},
        {"units dialog", [this, thermometer] { chooseUnitsInDialog(thermometer, 1, 1); }},
        {"results folder dialog",
         [] {
             ResultsFolderWindow->modalRunner = {};
             whenModal([](QWidget& dialog) { clickButton(dialog, "BitBtn3"); });
             ResultsFolderWindow->execute();
         }},
        {"Ombrel channel dialog",
         [] {
             OmbrelChannelDialog dialog(OmbrelChannelDialog::Kind::Rtd, QStringLiteral("1"), {}, QString(), QString());
             whenModal([](QWidget& form) {
                 auto* ok = dynamic_cast<OmbrelChannelDialog&>(form).OkButton;
                 ok->click();
             });
             dialog.execute();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        c.open();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(frameTakesMouse());
    }
}

// ---------------------------------------------------------------- interface files

TEST_F(FirstUseTest, AnInterfaceOfPortsThisComputerLacksIsNotReportedLoaded)
{
    // The README's example: a Julabo bath on COM3, loaded where COM3 is not a port.
    ASSERT_NE(place(QStringLiteral("Labfacility Tempmaster"), QStringLiteral("COM7")), nullptr);
    writeDefaultInterface(record(QStringLiteral("COM3"), QStringLiteral("Julabo Calibration Bath")));
    scriptedDialogs().clear();

    selector()->LoadDefaultInterface1Click();

    const QStringList shown = scriptedDialogs().texts();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains(MessageTexts[11].current));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("has not been loaded")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Julabo Calibration Bath on COM3")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("port is not on this computer")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("comports.txt")));
    // What was placed stays.
    EXPECT_NE(instrument(QStringLiteral("Labfacility Tempmaster on COM7")), nullptr);
}

TEST_F(FirstUseTest, TheInstrumentsALoadCouldNotPlaceAreNamedInOneMessage)
{
    listMissingPort(QStringLiteral("COM7"));
    writeDefaultInterface(record(QStringLiteral("COM3"), QStringLiteral("Julabo Calibration Bath"))
                          + record(QStringLiteral("COM7"), QStringLiteral("Labfacility Tempmaster"))
                          + record(QStringLiteral("COM4"), QStringLiteral("Dravenor Vexa-1")));
    scriptedDialogs().clear();

    selector()->LoadDefaultInterface1Click();

    EXPECT_NE(instrument(QStringLiteral("Labfacility Tempmaster on COM7")), nullptr);
    const QStringList shown = scriptedDialogs().texts(QStringLiteral("information"));
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[0], MessageTexts[11].current);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Julabo Calibration Bath on COM3\nDravenor Vexa-1 on COM4")))
        << shown[1].toStdString();
    EXPECT_FALSE(shown[1].contains(QStringLiteral("has not been loaded")));
}

TEST_F(FirstUseTest, AStartBringsNoSavedInterfaceBackUntilTheDefaultIsLoaded)
{
    listMissingPort(QStringLiteral("COM7"));
    ASSERT_NE(place(QStringLiteral("Labfacility Tempmaster"), QStringLiteral("COM7")), nullptr);
    QFile::remove(besideExecutable(QStringLiteral("default.int")));
    MainForm->SaveAs1->click();
    ASSERT_TRUE(QFile::exists(besideExecutable(QStringLiteral("default.int"))));

    restartOnScreen(1920);
    listMissingPort(QStringLiteral("COM7"));
    // The start shows the ports and the backdrop saying "No Devices Connected", nothing else.
    for (Form* child : MainForm->mdiChildren())
        EXPECT_EQ(dynamic_cast<InstrumentWindow*>(child), nullptr) << child->caption().toStdString();
    EXPECT_EQ(selector()->root()->count(), 3) << "COM7, the webcam and the network";
    for (int i = 0; i < selector()->root()->count(); ++i)
        EXPECT_EQ(selector()->root()->item(i)->count(), 0);
    ASSERT_NE(MainForm->backdrop(), nullptr);
    EXPECT_TRUE(MainForm->backdrop()->visible());

    MainForm->LoadDefaultInterface1->click();
    EXPECT_NE(instrument(QStringLiteral("Labfacility Tempmaster on COM7")), nullptr);
}

// ---------------------------------------------------------------- ports that cannot be opened

TEST_F(FirstUseTest, APortThatCannotBeOpenedIsNamedWithItsDeviceAndReasonInTheBoxAndTheLog)
{
    listMissingPort(QStringLiteral("COM9"));
    // The second detects its protocol first, and logs that it is looking.
    for (const char* device : {"Julabo Calibration Bath", "Eurotherm PID"}) {
        SCOPED_TRACE(device);
        auto* window = dynamic_cast<InstrumentWindow*>(place(QString::fromLatin1(device), QStringLiteral("COM9")));
        ASSERT_NE(window, nullptr);
        scriptedDialogs().clear();
        window->startButton->click();
        EXPECT_EQ(scriptedDialogs().texts(),
                  QStringList{MessageTexts[14].current + QStringLiteral("\n\nCOM9 (") + MissingDevice
                              + QStringLiteral("): no such device")});
        const QStringList log = logOf(window);
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), QStringLiteral("COM9 cannot be opened: ") + MissingDevice + QStringLiteral(": no such device"));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FirstUseTest, AnInstrumentOnAPortMappedToAMissingDeviceIsNotPlacedAndTheLoadSaysWhy)
{
    // As the README has it: the mapping of an adapter not plugged in lists no port; the
    // load tells that line, and the instrument it could not place.
    writeComports("COM9 " + MissingDevice.toLocal8Bit() + "\n");
    writeDefaultInterface(record(QStringLiteral("COM9"), QStringLiteral("Julabo Calibration Bath")));
    scriptedDialogs().clear();

    selector()->LoadDefaultInterface1Click();

    EXPECT_EQ(instrument(QStringLiteral("Julabo Calibration Bath on COM9")), nullptr);
    const QString shown = scriptedDialogs().texts().join(u'|');
    EXPECT_TRUE(shown.contains(QStringLiteral("Line 1, \"COM9 ") + MissingDevice + QStringLiteral("\": ") + MissingDevice
                               + QStringLiteral(" does not exist.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("not placed")) && shown.contains(QStringLiteral("Julabo Calibration Bath on COM9")))
        << shown.toStdString();
}

TEST_F(FirstUseTest, APortHeldByAnotherWindowOfTheProgramNamesThatWindow)
{
    JulaboSimulator sim;
    ASSERT_TRUE(sim.isOpen());
    auto* bath = dynamic_cast<InstrumentWindow*>(
        place(QStringLiteral("Julabo Calibration Bath"), QStringLiteral("COM3"), &sim));
    ASSERT_NE(bath, nullptr);
    scriptedDialogs().clear();
    bath->startButton->click();
    ASSERT_TRUE(bath->port().isOpen()) << scriptedDialogs().texts().join(u'|').toStdString();

    // A second instrument dropped on the same port by mistake.
    auto* controller = dynamic_cast<InstrumentWindow*>(place(QStringLiteral("Eurotherm PID"), QStringLiteral("COM3")));
    ASSERT_NE(controller, nullptr);
    controller->startButton->click();
    const QString reason = QStringLiteral("in use by the window Julabo Calibration Bath on COM3");
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[14].current + QStringLiteral("\n\nCOM3 (")
                                                     + sim.devicePath() + QStringLiteral("): ") + reason});
    EXPECT_EQ(logOf(controller).last(),
              QStringLiteral("COM3 cannot be opened: ") + sim.devicePath() + QStringLiteral(": ") + reason);

    // Held by a program of its own, the port is said to be.
    bath->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int otherProgram = ::open(QFile::encodeName(sim.devicePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(otherProgram, 0);
    ASSERT_EQ(::flock(otherProgram, LOCK_EX | LOCK_NB), 0);
    scriptedDialogs().clear();
    controller->startButton->click();
    EXPECT_EQ(scriptedDialogs().texts(), QStringList{MessageTexts[14].current + QStringLiteral("\n\nCOM3 (")
                                                     + sim.devicePath() + QStringLiteral("): in use by another program")});

    // Once it lets the port go, the controller has it.
    ::close(otherProgram);
    scriptedDialogs().clear();
    controller->startButton->click();
    EXPECT_TRUE(controller->port().isOpen()) << scriptedDialogs().texts().join(u'|').toStdString();
}

TEST_F(FirstUseTest, OneMissingSwitchboxRaisesOneBoxInALoad)
{
    listMissingPort(QStringLiteral("COM9"));
    mapComNameForTest(QStringLiteral("COM8"), MissingDevice + QStringLiteral("b"));
    selector()->RefreshPortTree();
    // A Vexa-7 whose channel A master switchbox is the PRT switchbox on COM9.
    InterfaceFileRecord vexa;
    vexa.port = QStringLiteral("COM8");
    vexa.device = QStringLiteral("Dravenor Vexa-7");
    vexa.texts[0] = QStringLiteral("COM9");
    vexa.texts[1] = DeviceNames[DeviceNameIndex::PrtSwitch] + QStringLiteral(" on COM9");
    vexa.flags[0] = true;
    writeDefaultInterface(vexa.toBytes() + record(QStringLiteral("COM9"), DeviceNames[DeviceNameIndex::PrtSwitch]));
    scriptedDialogs().clear();

    selector()->LoadDefaultInterface1Click();

    auto* switchbox = instrument(DeviceNames[DeviceNameIndex::PrtSwitch] + QStringLiteral(" on COM9"));
    ASSERT_NE(switchbox, nullptr);
    EXPECT_EQ(openFailureBoxes(), 1) << scriptedDialogs().texts().join(u'|').toStdString();
    EXPECT_EQ(scriptedDialogs().texts().last(), MessageTexts[11].current);
    EXPECT_TRUE(logOf(switchbox).contains(QStringLiteral("COM9 cannot be opened: ") + MissingDevice
                                          + QStringLiteral(": no such device")));

    // Outside a load, a start the user asks for is answered with its box again.
    scriptedDialogs().clear();
    switchbox->startButton->click();
    EXPECT_EQ(openFailureBoxes(), 1);
}

// ---------------------------------------------------------------- comports.txt

// A comports.txt as users write them, read at the start: saved by an editor that puts a
// byte-order mark first, mapping ports to the terminals of three instruments, with a
// name alone, a line of prose and a mapping of an adapter not plugged in.
class ComportsFileTest : public FirstUseTest {
protected:
    void beforeStart() override
    {
        QDir(testExecutableFolder()).mkpath(QStringLiteral("dev"));
        for (const PtySimulator& line : lines_)
            ASSERT_TRUE(line.isOpen());
        writeComports("\xEF\xBB\xBF" "COM3 " + lines_[0].devicePath().toLocal8Bit() + "\n"
                      "# bench 2\n"
                      "COM5 " + lines_[1].devicePath().toLocal8Bit() + "   # spare bath\n"
                      "COM6 " + lines_[2].devicePath().toLocal8Bit() + "\n"
                      "COM3 " + fakeDevice(QStringLiteral("ttyS0")).toLocal8Bit() + "\n"
                      "COM7 = /dev/ttyUSB7\n"
                      "COM9\n"
                      "spare port\n"
                      "COM4 " + MissingDevice.toLocal8Bit() + "\n");
    }

    static QString fakeDevice(const QString& name) { return QDir(testExecutableFolder()).filePath(QStringLiteral("dev/") + name); }

    QStringList portNodes() const
    {
        QStringList ports;
        for (int i = 0; i < selector()->root()->count(); ++i)
            ports << selector()->root()->item(i)->text();
        return ports;
    }

    static QStringList linesNotUsedBoxes()
    {
        QStringList boxes = scriptedDialogs().texts(QStringLiteral("warning"));
        boxes.removeIf([](const QString& text) { return !text.contains(QStringLiteral("comports.txt")); });
        return boxes;
    }

    static void expectTheLinesNotUsed(const QString& box)
    {
        SCOPED_TRACE(box.toStdString());
        EXPECT_TRUE(box.contains(besideExecutable(QStringLiteral("comports.txt"))));
        EXPECT_TRUE(box.contains(QStringLiteral("Line 5, \"COM3 ") + fakeDevice(QStringLiteral("ttyS0"))
                                 + QStringLiteral("\": this name is mapped on line 1 already; the first mapping is used.")));
        EXPECT_TRUE(box.contains(QStringLiteral("Line 6, \"COM7 = /dev/ttyUSB7\": not understood.")));
        EXPECT_TRUE(box.contains(QStringLiteral("Line 7, \"COM9\": a name without a device")));
        // Whether this machine has a /dev/port or not, it is no serial port.
        EXPECT_TRUE(box.contains(QStringLiteral("Line 8, \"spare port\": ")));
        EXPECT_TRUE(box.contains(QStringLiteral("Line 9, \"COM4 ") + MissingDevice + QStringLiteral("\": ")
                                 + MissingDevice + QStringLiteral(" does not exist.")));
        for (const char* used : {"Line 1,", "Line 2,", "Line 3,", "Line 4,"})
            EXPECT_FALSE(box.contains(QString::fromLatin1(used))) << used;
    }

    PtySimulator lines_[3];
};

TEST_F(ComportsFileTest, TheLinesNotUsedAreToldOnceAtStartAndAtEachLoad)
{
    const QStringList atStart = linesNotUsedBoxes();
    ASSERT_EQ(atStart.size(), 1) << scriptedDialogs().texts().join(u'|').toStdString();
    expectTheLinesNotUsed(atStart[0]);
    // The mark does not rename the first port, the trailing comment is understood, of COM3
    // the first line holds; a name alone, the prose and the adapter not there give no port.
    const QStringList ports = portNodes();
    for (const char* port : {"COM5", "COM6", "COM3"})
        EXPECT_TRUE(ports.contains(QString::fromLatin1(port))) << port << " in " << ports.join(u' ').toStdString();
    for (const char* port : {"COM9", "SPARE", "COM4"})
        EXPECT_FALSE(ports.contains(QString::fromLatin1(port))) << port;
    EXPECT_EQ(deviceForComName(QStringLiteral("COM3")), lines_[0].devicePath());
    EXPECT_EQ(deviceForComName(QStringLiteral("COM5")), lines_[1].devicePath());
    EXPECT_EQ(deviceForComName(QStringLiteral("COM6")), lines_[2].devicePath());

    // A machine with a UART on ttyS0: its COM1 stays, though the COM3 line that lost names it.
    QFile uart(fakeDevice(QStringLiteral("ttyS0")));
    ASSERT_TRUE(uart.open(QIODevice::WriteOnly));
    selector()->portScanPlaces.deviceFolder = QDir(testExecutableFolder()).filePath(QStringLiteral("dev"));
    selector()->portScanPlaces.hasUart = [](const QString& device) { return device == fakeDevice(QStringLiteral("ttyS0")); };
    writeDefaultInterface(record(QStringLiteral("COM5"), QStringLiteral("Julabo Calibration Bath"))
                          + record(QStringLiteral("COM6"), QStringLiteral("Labfacility Tempmaster"))
                          + record(QStringLiteral("COM1"), QStringLiteral("Eurotherm PID"))
                          + record(QStringLiteral("COM4"), QStringLiteral("Haake B7 Liquid Bath")));
    scriptedDialogs().clear();

    selector()->LoadDefaultInterface1Click();

    const QStringList atLoad = linesNotUsedBoxes();
    ASSERT_EQ(atLoad.size(), 1) << scriptedDialogs().texts().join(u'|').toStdString();
    expectTheLinesNotUsed(atLoad[0]);
    for (const char* placed : {"Julabo Calibration Bath on COM5", "Labfacility Tempmaster on COM6", "Eurotherm PID on COM1"})
        EXPECT_NE(instrument(QString::fromLatin1(placed)), nullptr) << placed;
    EXPECT_EQ(instrument(QStringLiteral("Haake B7 Liquid Bath on COM4")), nullptr);
    EXPECT_EQ(portNodes().mid(0, 4), (QStringList{"COM1", "COM3", "COM5", "COM6"}));
}

// ---------------------------------------------------------------- the interface window on the screen

TEST_F(FirstUseTest, TheInterfaceWindowFitsTheFramesFinalSizeAndFollowsItsResizing)
{
    EndProgram();
    instrumentWindowHost() = {};
    setScreenWidthOverride(1024);
    StartProgram();
    // The window manager's maximise has not come yet when the start timer runs.
    MainForm->setBounds(0, 0, 1024, 787);
    processEventsUntil([] { return MainForm->height() == 787; });
    MainForm->Timer1Timer();
    Form* window = MainForm->interfaceWindow();
    ASSERT_NE(window, nullptr);
    QMdiArea* area = window->subWindow()->mdiArea();

    for (int height : {768, 700, 768}) {
        SCOPED_TRACE(height);
        MainForm->setBounds(0, 0, 1024, height);
        EXPECT_TRUE(processEventsUntil([&] { return window->height() == MainForm->childWindowHeight(); }, 2000));
        EXPECT_LE(window->top() + window->height(), area->viewport()->height());
        ScrollBar* bar = selector()->ScrollBar1;
        EXPECT_LE(bar->mapTo(window, QPoint(0, bar->height())).y(), window->clientHeight());
    }
}

TEST_F(FirstUseTest, TheMouseWheelOverThePaletteScrollsIt)
{
    TInterfaceWindow* window = selector();
    ASSERT_EQ(window->ScrollBar1->position(), 0);
    QWidget* over = window->TabSheet2;
    const QPointF at(20, 20);
    QWheelEvent down(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &down);
    EXPECT_GT(window->ScrollBar1->position(), 0);
    EXPECT_EQ(window->PageControl1->top(), -window->ScrollBar1->position());
}

// ---------------------------------------------------------------- help

TEST_F(FirstUseTest, TheWebsiteItemSaysSoWhenNoBrowserCanBeStarted)
{
    recordingShell().openSucceeds = false;
    MainForm->VisittheKelmarwebsite1->click();
    EXPECT_EQ(recordingShell().opened, QStringList{WebsiteAddress});
    const QStringList shown = scriptedDialogs().texts(QStringLiteral("information"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(WebsiteAddress));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("no web browser")));
}

} // namespace
