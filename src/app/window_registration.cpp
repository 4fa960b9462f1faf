#include "app/window_registration.h"

#include "app/tips_switch.h"
#include "app/window_captions.h"
#include "devices/common/instrument_window.h"
#include "devices/window_classes.h"
#include "devices/common/instrument_window_host.h"
#include "forms/mdi_frame.h"
#include "interface/device_registry.h"
#include "interface/interface_window_registration.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/datalogger_window.h"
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
    // A typed setpoint becomes the test's setpoint only for the window the datalogger
    // steps; a value typed for another instrument must never reach it.
    dataloggerTakesSetpointFrom = [](Form* window) {
        auto* frame = mdiFrame();
        auto* logger = frame ? dynamic_cast<TDataloggerWindow*>(
                                   frame->findChildByCaption(DataloggerCaption))
                             : nullptr;
        return !logger || logger->setpointChannelWindow() == window;
    };
    registerInstrumentWindowClasses();
}
