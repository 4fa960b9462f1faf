#pragma once

#include "devices/baths/fluke_well_window.h"

// The Hart surface-probe calibrator: the furnace's conversation under fixed titles.
class THartSurfaceProbeWindow : public FlukeWellWindow {
public:
    THartSurfaceProbeWindow();
};
