#pragma once

#include "devices/blocks/dravenor_block_window.h"

// The Tollin-Block: one controller, its setpoint and process value in rows 1 and 2.
class TDravenorBathWindow : public DravenorBlockWindow {
public:
    TDravenorBathWindow();
};
