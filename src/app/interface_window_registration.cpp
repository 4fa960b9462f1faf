#include "app/interface_window_registration.h"

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "app/running_test_guard.h"
#include "interface/interface_frame_services.h"
#include "interface/interface_window.h"

void registerInterfaceWindow()
{
    frameHooks().createInterfaceWindow = [] { return new TInterfaceWindow(); };
    InterfaceFrameServices& services = interfaceFrameServices();
    services.paintTiledBackground = [](QPainter& canvas) {
        if (MainForm != nullptr)
            MainForm->PaintTiledBackground(canvas);
    };
    services.closeAllDeviceWindows = [] {
        if (MainForm != nullptr)
            MainForm->CloseAllDeviceWindows();
    };
    services.mayReplaceInterface = [] { return ConfirmDiscardRunningTest(); };
}
