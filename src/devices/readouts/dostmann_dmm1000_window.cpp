/*
 * Runs DostmannWindow with two fixed rows and no controls of its own: the channel count is still
 * requested and logged, but builds no rows, and each start first drops unasked input.
 */
#include "devices/readouts/dostmann_dmm1000_window.h"

#include "devices/window_class_registration.h"

namespace {
const DostmannModel ddm1000{.className = "TDostmannDMM1000Window",
                            .title = "DOSTMANN DDM1000",
                            .firstRows = {"Chan 1", "Chan 2"},
                            .rowsFromChannelCount = false,
                            .belowRange = "-1000",
                            .detailedLog = false,
                            .purgesAtStart = true};
}

TDostmannDMM1000Window::TDostmannDMM1000Window() : DostmannWindow(ddm1000)
{
    FormCreate();
}

REGISTER_WINDOW_CLASS(TDostmannDMM1000Window)
