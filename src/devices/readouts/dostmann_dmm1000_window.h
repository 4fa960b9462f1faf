#pragma once

#include "devices/readouts/dostmann_window.h"

// The Dostmann DDM1000: two fixed channels read in turn, each with its own unit.
class TDostmannDMM1000Window : public DostmannWindow {
public:
    TDostmannDMM1000Window();
};
