#include "app/window_registration.h"

#include "app/tips_switch.h"
#include "devices/baths/julabo_bath_window.h"
#include "interface/device_registry.h"

void registerWindowClasses()
{
    registerInstrumentTipsSwitches(deviceRegistry());
    registerJulaboBathWindow();
}
