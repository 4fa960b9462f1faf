#include "app/window_registration.h"

#include "app/tips_switch.h"
#include "devices/baths/julabo_bath_window.h"
#include "devices/common/instrument_window.h"
#include "devices/common/instrument_window_host.h"
#include "interface/device_registry.h"
#include "interface/interface_window_registration.h"
#include "interface/setpoint_window.h"

void registerWindowClasses()
{
    registerInstrumentTipsSwitches(deviceRegistry());
    registerInterfaceWindow();
    // The setpoint cell of an instrument window opens the shared dialog for that window only.
    instrumentWindowHost().openSetpointDialog = [](InstrumentWindow& window, const QString& shown) {
        if (SetpointWindow)
            SetpointWindow->openFor(&window, shown);
    };
    registerJulaboBathWindow();
}
