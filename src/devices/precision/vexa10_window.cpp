/*
 * Sets up the shared line indicator window with the Vexa-10 model and registers it.
 */
#include "devices/precision/vexa10_window.h"

#include "devices/window_class_registration.h"

TVexa10Window::TVexa10Window() : LineIndicatorWindow(LineIndicatorModel::vexa10) {}

REGISTER_WINDOW_CLASS(TVexa10Window)
