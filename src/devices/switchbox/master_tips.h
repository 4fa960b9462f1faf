#pragma once

#include "devices/common/instrument_window.h"

// The tips of the thermometers that read through switchboxes: the pattern's, with
// their own words for the reading grid and a tip for the Setup button.
std::vector<InstrumentWindow::TipTool> switchboxMasterTips(const InstrumentWindow& window, QWidget* setupButton);
