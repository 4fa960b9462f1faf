#pragma once

#include "devices/readouts/f150_readout_window.h"

// The ASL F150 precision thermometer: its units dialog sets each channel's units.
class TF150Window : public F150ReadoutWindow {
public:
    TF150Window();
};
