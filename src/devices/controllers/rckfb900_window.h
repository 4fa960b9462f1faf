#pragma once

#include "devices/common/frames/bisynch_modbus_window.h"

// An RKC FB900 controller on Modbus RTU: one register in tenths for each of the
// setpoint and the process value; the setpoints it is sent are corrected by the
// coefficients on its "Controls" page.
class TRCKFB900Window : public BisynchModbusWindow {
public:
    TRCKFB900Window();
};
