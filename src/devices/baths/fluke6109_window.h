#pragma once

#include "devices/baths/fluke_well_window.h"

class RadioButton;

// The Fluke 6109A/7109A portable bath and, without its user channels, the 9118A
// furnace: polls the setpoint and the process value, on the bath's P model also the
// reference sensor and the user input whose boxes are ticked, each as a temperature or
// as the probe's output, and switches the output on at every start.
class TFluke6109WellWindow : public FlukeWellWindow {
public:
    TFluke6109WellWindow();

    Label* Label3;               // the model title
    RadioButton* RadioButton1 = nullptr; // reference sensor as temperature
    RadioButton* RadioButton2 = nullptr; // reference sensor as probe output
    RadioButton* RadioButton3 = nullptr; // user input as temperature
    RadioButton* RadioButton4 = nullptr; // user input as probe output

protected:
    QByteArray pollCommand(int step) override;
    void userChannelChanged(int channel) override;
};
