/*
 * Builds the tip list of a master window from the window's standard tips, replacing the entry for
 * the reading grid and adding one for the Setup button. Standard tips without a control are
 * dropped on the way.
 */
#include "devices/switchbox/master_tips.h"

#include "forms/string_grid.h"

#include <algorithm>

std::vector<InstrumentWindow::TipTool> switchboxMasterTips(const InstrumentWindow& window, QWidget* setupButton)
{
    std::vector<InstrumentWindow::TipTool> tips = window.standardTips();
    // Removing the grid's standard tip first leaves the grid with the one entry pushed below, not
    // two.
    tips.erase(std::remove_if(tips.begin(), tips.end(),
                              [&](const InstrumentWindow::TipTool& t) {
                                  return t.control == window.grid || t.control == nullptr;
                              }),
               tips.end());
    tips.push_back({window.grid, QStringLiteral(
        "Displays data from the instrument.\r\n\r\nClick 'Set' in the 'Units' column to set each channel as "
        "follows:\r\n\r\nCelsius, Fahrenheit, Kelvin, Probe Units - Ohms for PRTs, mVolts for thermocouples\r\n\r\n"
        "Select channels by clicking in right-hand column AFTER adding switchboxes and clicking 'Start'.")});
    tips.push_back({setupButton, QStringLiteral("Click here to connect thermocouple and PRT switchboxes to the instrument.")});
    return tips;
}
