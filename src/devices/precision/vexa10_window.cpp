#include "devices/precision/vexa10_window.h"

#include "devices/window_class_registration.h"

namespace {
const LineIndicatorModel vexa10{"TVexa10Window", "Dravenor Vexa 10", "Dravenor - Vexa 10",
                                OpenFailureReport::CannotOpenWarning};
}

TVexa10Window::TVexa10Window() : LineIndicatorWindow(vexa10)
{
    FormCreate();
}

REGISTER_WINDOW_CLASS(TVexa10Window)
