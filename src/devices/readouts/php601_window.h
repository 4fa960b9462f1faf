#pragma once

#include "devices/readouts/f150_readout_window.h"

// The AOIP PHP 601 precision thermometer: the F150's conversation with shorter values
// kept; the units dialog serves it not, so A0 stays in Celsius and B0 on probe output.
class TPHP601Window : public F150ReadoutWindow {
public:
    TPHP601Window();
};
