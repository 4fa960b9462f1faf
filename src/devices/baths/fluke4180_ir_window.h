#pragma once

#include "devices/baths/fluke_well_window.h"
#include "devices/blocks/emissivity_page.h"

class Edit;

// The Fluke 4180/4181 infrared calibrators: switch the source output on at every start,
// then alternate the setpoint and process-value queries. The "emissivity" page
// compensates a required temperature for the emissivities of source and unit under test.
class TFluke4180IRWindow : public FlukeWellWindow {
public:
    TFluke4180IRWindow();

    Label* Label3;    // the model title
    Edit* Edit2;      // source emissivity
    Edit* Edit3;      // unit-under-test emissivity
    Edit* Edit6;      // reflected (laboratory) temperature
    Edit* Edit7;      // required temperature
    Button* Button6;  // "Calculate"
    Label* Label15;   // source signal
    Label* Label20;   // reflected signal
    Label* Label16;   // combined signal
    Label* Label13;   // compensated value

    void Button6Click();

private:
    EmissivityPage emissivity_;
};
