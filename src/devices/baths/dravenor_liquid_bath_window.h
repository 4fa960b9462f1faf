#pragma once

#include "devices/common/frames/bisynch_modbus_window.h"

// The Dravenor liquid calibration bath, found on EI-Bisynch or Modbus RTU; it is
// restarted after 10 s of silence and takes setpoints as entered.
class TDravenorLiquidBathWindow : public BisynchModbusWindow {
public:
    TDravenorLiquidBathWindow();
};
