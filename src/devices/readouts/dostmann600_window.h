#pragma once

#include "devices/precision/vexa10_window.h"

// The Dostmann P600 two-channel thermometer: polled and answered as the Vexa-10.
class TDostmann600Window : public LineIndicatorWindow {
public:
    TDostmann600Window();
};
