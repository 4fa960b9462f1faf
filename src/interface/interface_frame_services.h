#pragma once

#include <functional>

class QPainter;

// What the interface window needs of the frame window beyond its components, without
// knowing the frame's class. The frame fills the hooks when it creates the interface
// window; an empty hook means the frame is not there (tests of the interface window alone).
struct InterfaceFrameServices {
    // Tiles the frame's background picture over the canvas.
    std::function<void(QPainter& canvas)> paintTiledBackground;
    // Clear All: closes and frees every child but the interface window and the backdrop.
    std::function<void()> closeAllDeviceWindows;
    // Asked before a loaded file replaces the interface: false when a test is running
    // and the user does not want it ended.
    std::function<bool()> mayReplaceInterface;
};

InterfaceFrameServices& interfaceFrameServices();
