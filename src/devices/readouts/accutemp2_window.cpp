/*
 * Configures the shared Cropico 3001 window as the Accu-Temp by handing the base class a model;
 * all behaviour comes from that base. The registration pairs the class with its interface file
 * options.
 */
#include "devices/readouts/accutemp2_window.h"

#include "devices/switchbox/expansion_settings_page.h"
#include "devices/window_class_registration.h"
#include "forms/label.h"

TAccuTemp2Window::TAccuTemp2Window()
    : TCropico3001Window(Model{.className = "TAccuTemp2Window",
                               .title = "Techne Tecal Accu-Temp ll",
                               .feedsLinkServer = false,
                               .aCardStandardOnlyExternal = true})
{
    Label11->setCaption(QStringLiteral("Port Closed"));
}

REGISTER_WINDOW_CLASS(TAccuTemp2Window,
                      ExpansionSettingsPage::interfaceFileOptions({QStringLiteral("Techne Accu-Temp ll")}))
