#include "app/program.h"

#include "app/main_form.h"
#include "app/window_registration.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/results_folder_window.h"

#include <QCoreApplication>

void StartProgram()
{
    registerWindowClasses();
    MainForm = new TMainForm();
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
