#include "app/window_registration.h"

#include "app/interface_window_registration.h"
#include "app/tips_switch.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/window_classes.h"
#include "interface/device_registry.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/datalogger_setpoint_listener.h"
#include "logger/viewer_form.h"

void registerWindowClasses()
{
    registerInstrumentTipsSwitches(deviceRegistry());
    registerInterfaceWindow();
    registerDataViewer();
    // The setpoint cell of an instrument window opens the shared dialog for that window only.
    instrumentWindowHost().openSetpointDialog = [](InstrumentWindow& window, const QString& shown) {
        if (SetpointWindow)
            SetpointWindow->openFor(&window, shown);
    };
    // The units cell of a reading window opens the shared units dialog for that window only.
    instrumentWindowHost().openUnitsDialog = [](InstrumentWindow& window, const QString& channel,
                                                const QString& units) {
        if (SelectUnitsWindow)
            SelectUnitsWindow->openFor(&window, channel, TSelectUnitsWindow::unitChoiceFor(units));
    };
    registerDataloggerSetpointListener();
    registerInstrumentWindowClasses();
}
