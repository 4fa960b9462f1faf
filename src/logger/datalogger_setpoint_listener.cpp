#include "logger/datalogger_setpoint_listener.h"

#include "forms/mdi_frame.h"
#include "logger/datalogger_window.h"
#include "services/typed_setpoint_listener.h"
#include "services/window_captions.h"

std::function<bool(Form* window)> dataloggerTakesSetpointFrom;

namespace {

class DataloggerSetpointListener final : public TypedSetpointListener {
public:
    void setpointTyped(Form* window, double value) override
    {
        if (!dataloggerTakesSetpointFrom || dataloggerTakesSetpointFrom(window))
            CurrentSetpoint = value;
    }
};

} // namespace

void registerDataloggerSetpointListener()
{
    static DataloggerSetpointListener listener;
    setTypedSetpointListener(&listener);
    // A typed setpoint becomes the test's setpoint only for the window the datalogger
    // steps; a value typed for another instrument must never reach it.
    dataloggerTakesSetpointFrom = [](Form* window) {
        auto* frame = mdiFrame();
        auto* logger = frame ? dynamic_cast<TDataloggerWindow*>(
                                   frame->findChildByCaption(DataloggerCaption))
                             : nullptr;
        return !logger || logger->setpointChannelWindow() == window;
    };
}
