#pragma once

#include "devices/common/frames/modbus_register_window.h"

// An Accurate Thermal Systems fluidised bath (FTB series) on Modbus RTU: its set value
// (register 1001h) and process value (1000h) are read in turn, and a setpoint corrected
// by the coefficients on the "Settings" page is written to the set value.
class TAccuthermFTBWindow : public ModbusRegisterWindow {
public:
    TAccuthermFTBWindow();

    Label* Label7;      // bytes waiting at the last tick

protected:
    quint16 registerOf(int step) const override { return step == 0 ? 0x1001 : 0x1000; }
    quint16 setpointRegister() const override { return 0x1001; }
    void registerRead(int step, qint16 raw) override;
    QString requestTag(int step) const override;
    QString singleRequestLine(int step, const QByteArray& request) const override;
    std::optional<double> setpointValue(double typed) const override { return corrected(typed); }
    void bytesAtTickChanged() override;
};
