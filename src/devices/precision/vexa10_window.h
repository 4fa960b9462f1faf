#pragma once

#include "devices/precision/line_indicator_window.h"

// The Vexa-10 two-channel indicator.
class TVexa10Window : public LineIndicatorWindow {
public:
    TVexa10Window();
};
