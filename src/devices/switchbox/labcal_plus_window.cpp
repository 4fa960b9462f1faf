/*
 * Runs the Tempmaster window on the Labcal Plus protocol and registers it as a window class.
 */
#include "devices/switchbox/labcal_plus_window.h"

#include "devices/window_class_registration.h"

TLabCalPlusWindow::TLabCalPlusWindow()
    : TTempmasterWindow(QStringLiteral("TLabCalPlusWindow"), TempmasterProtocol::labcalPlus())
{
}

REGISTER_WINDOW_CLASS(TLabCalPlusWindow)
