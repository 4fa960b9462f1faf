#pragma once

#include "devices/switchbox/cropico3001_window.h"

// The Techne Accu-Temp II precision thermometer: the Cropico 3001's inputs, "Expansions"
// page, configuration commands and channel cycle, without the link feed; its A card's
// thermocouples send their junction standard only with an external junction.
class TAccuTemp2Window : public TCropico3001Window {
public:
    TAccuTemp2Window();
};
