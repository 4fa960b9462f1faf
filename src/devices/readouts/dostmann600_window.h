#pragma once

#include "devices/precision/line_indicator_window.h"

// The Dostmann P600 two-channel thermometer: polled and answered as the Vexa-10 is.
class TDostmann600Window : public LineIndicatorWindow {
public:
    TDostmann600Window();
};
