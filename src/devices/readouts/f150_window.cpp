/*
 * Supplies the F150's title, its 500 ms pause and its value lengths to the shared readout window,
 * and registers the window class.
 */
#include "devices/readouts/f150_window.h"

#include "devices/window_class_registration.h"

TF150Window::TF150Window()
    : F150ReadoutWindow({.className = "TF150Window",
                         .title = "ASL F150 Precision Thermometer",
                         .identifyAfterMs = 500,
                         .probeLimit = 11,
                         .measureLimit = 8,
                         .exchangeLabelsShown = true})
{
}

REGISTER_WINDOW_CLASS(TF150Window)
