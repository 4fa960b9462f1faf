#pragma once

#include "devices/readouts/dostmann_window.h"

class CheckBox;
class ComboBox;

// The Dostmann ATP4200: inputs A and B, or a channel multiplexer whose channels are
// read in turn as their rows are logged. Its "Controls" page can give every channel
// one unit.
class TDostmann4200Window : public DostmannWindow {
public:
    TDostmann4200Window();

    Button* Button1;       // "Settings": shows the "Controls" page
    CheckBox* CheckBox1;   // "Set all channel units the same"
    ComboBox* ComboBox2;   // the unit for all; its index is the instrument's code

    void Button1Click();
    void CheckBox1Click();

protected:
    std::optional<SharedUnit> sharedUnit() const override;
};
