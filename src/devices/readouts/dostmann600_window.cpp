#include "devices/readouts/dostmann600_window.h"

#include "devices/window_class_registration.h"

namespace {
const LineIndicatorModel p600{"TDostmann600Window", "DOSTMANN P600", "DOSTMANN P600",
                              OpenFailureReport::MessageText14};
}

TDostmann600Window::TDostmann600Window() : LineIndicatorWindow(p600)
{
    FormCreate();
}

REGISTER_WINDOW_CLASS(TDostmann600Window)
