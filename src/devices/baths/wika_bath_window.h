#pragma once

#include "devices/common/frames/modbus_register_window.h"

// A WIKA calibration bath or well on Modbus RTU: the value of its active setpoint
// (2801h + that setpoint's number), the process value (0200h), the decimal-point
// setting (0201h) and the number of the active setpoint (2801h) are read in turn; a
// setpoint is written to the active setpoint's register. A silent bath is restarted.
class TWIKABathWindow : public ModbusRegisterWindow {
public:
    TWIKABathWindow();

    int setpointNumber() const { return setpointNumber_; }

protected:
    quint16 registerOf(int step) const override;
    quint16 setpointRegister() const override { return quint16(0x2801 + setpointNumber_); }
    void registerRead(int step, qint16 raw) override;
    QString requestTag(int step) const override;
    void prepareStart() override;

private:
    int setpointNumber_ = 1;
};
