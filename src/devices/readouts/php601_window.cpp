/*
 * All behaviour comes from the F150 readout window: the constructor only supplies this
 * instrument's options, and the class is registered at the end.
 */
#include "devices/readouts/php601_window.h"

#include "devices/window_class_registration.h"

TPHP601Window::TPHP601Window()
    : F150ReadoutWindow({.className = "TPHP601Window",
                         .title = "AOiP PHP 601",
                         .identifyAfterMs = 200,
                         .probeLimit = 10,
                         .measureLimit = 7,
                         .exchangeLabelsShown = false})
{
}

REGISTER_WINDOW_CLASS(TPHP601Window)
