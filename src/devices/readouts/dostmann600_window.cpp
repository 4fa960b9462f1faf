/*
 * Picks the p600 model of LineIndicatorWindow and registers the window class.
 */
#include "devices/readouts/dostmann600_window.h"

#include "devices/window_class_registration.h"

TDostmann600Window::TDostmann600Window() : LineIndicatorWindow(LineIndicatorModel::p600) {}

REGISTER_WINDOW_CLASS(TDostmann600Window)
