#pragma once

#include "devices/switchbox/tempmaster_window.h"

// The Labcal Plus two-input thermometer: the Tempmaster's window with a sensor type
// per input, sent before the input's units, and a log line naming each reply's status.
class TLabCalPlusWindow : public TTempmasterWindow {
public:
    TLabCalPlusWindow();
};
