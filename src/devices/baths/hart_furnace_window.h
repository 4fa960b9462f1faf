#pragma once

#include "devices/baths/fluke_well_window.h"

// The Fluke 9150 furnace: alternates "t" and "s", the step moving on as each command
// goes out, so a reply lands in the row of the step it asked for; a restart goes on
// with the alternation where it stood.
class THartFurnaceWindow : public FlukeWellWindow {
public:
    THartFurnaceWindow();

    // The furnace's conversation, which the surface-probe calibrator shares under its
    // own titles.
    static FlukeWellProfile furnaceProfile();
};
