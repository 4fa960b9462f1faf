/*
 * Attaches help texts to the window's controls through a balloon window held in tips_. A build
 * creates that window anew and fills it from a table that pairs each control with its text. A
 * toggle asks the host whether tips are shown, then either builds the balloon window or destroys
 * it.
 */
#include "devices/common/frames/instrument_window.h"

#include "devices/common/frames/instrument_window_host.h"
#include "forms/button.h"
#include "forms/memo.h"
#include "forms/panel.h"
#include "forms/string_grid.h"

// ---------------------------------------------------------------- balloon tips

std::vector<InstrumentWindow::TipTool> InstrumentWindow::standardTips() const
{
    // The pointers are those held at the moment of the call, so the controls have to exist before
    // the table is asked for; one created later is covered only by another build.
    return {
        {grid, QStringLiteral("Displays the most recently acquired data as it is received from the "
                              "instrument, together with a date and time stamp.\r\n\r\nClick 'Set' to "
                              "manually change the set-point")},
        {portPanel, QStringLiteral("Displays the serial (RS232) port to which you have connected the "
                                   "instrument.\r\n\r\nClick to show the 2-way serial communications in "
                                   "operation ")},
        {interfaceButton, QStringLiteral("Click to display the most recently acquired data as it is "
                                         "received from the instrument, together with a date and time "
                                         "stamp, and to manually change the set-point")},
        {removeButton, QStringLiteral("Click to completely remove the instrument from the "
                                      "interface\r\n\r\nNote:\r\n\r\nYou should not do this whilst a "
                                      "test is in progress")},
        {startButton, QStringLiteral("Click to start or re-start the serial communications between the "
                                     "instrument and the computer.")},
        {graphButton, QStringLiteral("Click to view a real-time trend-graph of the data received from "
                                     "the instrument.")},
        {logMemo, QStringLiteral("Live 2-way serial communications as sent to and received from the "
                                 "instrument.")},
        {graphPanel, QStringLiteral("Real-time trend-graph of the data received from the "
                                    "instrument.\r\n\r\nUse the controls above the graph to change the "
                                    "range and decimal places")},
    };
}

void InstrumentWindow::BuildBalloonTips()
{
    // A rebuild replaces the tips, so a second build never doubles them.
    tips_ = std::make_unique<BalloonTipWindow>();
    for (const TipTool& tool : balloonTipTable())
        tips_->addTool(tool.control, tool.text);
}

// Follows the state the host reports and keeps no switch of its own, so the tips button's caption
// has to change before this runs.
void InstrumentWindow::toggleBalloonTips()
{
    // The hook is tested before the call because calling an empty std::function throws; an empty
    // hook counts as tips off.
    const auto& tipsShown = instrumentWindowHost().tipsShown;
    if (tipsShown && tipsShown())
        BuildBalloonTips();
    else
        tips_.reset();
}
