#include "app/program.h"

#include "app/main_form.h"
#include "app/window_registration.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/results_folder_window.h"
#include "platform/layout_fonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

void StartProgram()
{
    // The windows are laid out for 8-point Tahoma: a wider face would push their texts
    // over one another. Windows that name another size (the frame's 12 pixels, the tree's
    // 15) set it themselves.
    loadLayoutFonts();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
    registerWindowClasses();
    MainForm = new TMainForm();
    // Where no window manager carries out the maximise (a kiosk display, some remote
    // desktops), the frame would keep a small default size with the instrument windows
    // placed outside it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        MainForm->setGeometry(screen->availableGeometry());
    MainForm->showMaximized();
    SelectUnitsWindow = new TSelectUnitsWindow();
    SetpointWindow = new TSetpointWindow();
    ResultsFolderWindow = new TResultsFolderWindow();
}

void EndProgram()
{
    delete MainForm;
    delete ResultsFolderWindow;
    ResultsFolderWindow = nullptr;
    delete SetpointWindow;
    SetpointWindow = nullptr;
    delete SelectUnitsWindow;
    SelectUnitsWindow = nullptr;
    // Windows closed with Free are deleted later; nothing of the run may outlive it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
