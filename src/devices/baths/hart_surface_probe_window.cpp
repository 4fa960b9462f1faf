#include "devices/baths/hart_surface_probe_window.h"

#include "devices/baths/hart_furnace_window.h"
#include "devices/window_class_registration.h"

namespace {

FlukeWellProfile surfaceProbeProfile()
{
    FlukeWellProfile p = THartFurnaceWindow::furnaceProfile();
    p.className = QStringLiteral("THartSurfaceProbeWindow");
    p.title = QStringLiteral("HART Surface Probe Calibrator");
    p.modelTitle = p.title;
    p.modelTitleLabel.clear();
    p.interfaceTitle.clear();
    p.lineLabel.clear();
    // Whatever the calibrator answers to a setpoint is purged as the furnace purges it,
    // never taken for the answer to the poll that follows.
    return p;
}

}

THartSurfaceProbeWindow::THartSurfaceProbeWindow() : FlukeWellWindow(surfaceProbeProfile())
{
    FormCreate();
}

REGISTER_WINDOW_CLASS(THartSurfaceProbeWindow)
