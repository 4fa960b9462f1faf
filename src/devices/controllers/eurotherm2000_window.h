#pragma once

#include "devices/common/frames/bisynch_modbus_window.h"

class CheckBox;
class GroupBox;

// A Eurotherm PID controller (2000 series, or 35xx with its own registers) found on
// EI-Bisynch or Modbus RTU; the setpoints it is sent are corrected by the
// coefficients on its "Settings" page.
class TEurotherm2000Window : public BisynchModbusWindow {
public:
    TEurotherm2000Window();

    GroupBox* GroupBox1;   // "Model Variant"
    CheckBox* CheckBox1;   // "35xx", read afresh for every request

protected:
    ModbusRegisters modbusRegisters() const override;
};
