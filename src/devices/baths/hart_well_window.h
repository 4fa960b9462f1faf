#pragma once

#include "devices/baths/fluke_well_window.h"

// The Fluke (Hart) dry-well calibrators, compact and micro baths and the 9142P
// metrology well: polls the setpoint and the process value with their unit letters,
// and on the 9142P the reference sensor and the user input whose boxes are ticked.
class THartWellWindow : public FlukeWellWindow {
public:
    THartWellWindow();
};
