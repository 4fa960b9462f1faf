#pragma once

#include "devices/blocks/dravenor_bath_window_s.h"
#include "devices/blocks/emissivity_page.h"

class Edit;

// The black-body source: an S-model block with an "emissivity" page that compensates a
// required temperature for the emissivities of source and unit under test.
class TDravenorBlackBodyWindow : public DravenorBlockWindow {
public:
    TDravenorBlackBodyWindow();

    Button* Button12;   // "Emissivity"
    Edit* Edit6;        // source emissivity
    Edit* Edit7;        // unit-under-test emissivity
    Edit* Edit8;        // reflected (laboratory) temperature
    Edit* Edit9;        // required temperature
    Button* Button11;   // "Calculate"
    Label* Label15;     // source signal
    Label* Label20;     // reflected signal
    Label* Label16;     // combined signal
    Label* Label13;     // compensated value

    void Button11Click();
    void Button12Click();

private:
    EmissivityPage emissivity_;
};
