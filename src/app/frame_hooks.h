#pragma once

#include <functional>

class Form;

// The windows the frame creates and commands whose classes are built elsewhere: the
// interface window ("Device Selector", class TInterfaceWindow) and the data viewer
// ("Data Viewer", class TViewerForm). Their code sets these hooks when it registers
// its window classes; until then the defaults give a stand-in interface window with
// the components and handlers the frame calls, and no viewer.
struct FrameHooks {
    // The interface window, owned by the application and shown by the frame.
    std::function<Form*()> createInterfaceWindow;
    // The File menu's interface-file commands, run on the interface window
    // (LoadInterface1Click, LoadDefaultInterface1Click, SaveDefaultInterface1Click,
    // SaveIntegerface1Click). The defaults run the interface-file commands on a window
    // that implements InterfaceFileHost, and do nothing on any other.
    std::function<void(Form& interfaceWindow)> loadInterface;
    std::function<void(Form& interfaceWindow)> loadDefaultInterface;
    std::function<void(Form& interfaceWindow)> saveDefaultInterface;
    std::function<void(Form& interfaceWindow)> saveInterface;

    // The data viewer, owned by the application; the frame shows it. Empty: the
    // Viewer view opens nothing.
    std::function<Form*()> createDataViewer;
    // Its FormShow (full-view sizing) and its Open File command (BitBtn1Click). The
    // defaults size it to the full view and run the click handler "BitBtn1Click".
    std::function<void(Form& viewer)> showDataViewer;
    std::function<void(Form& viewer)> openResultFile;
};

FrameHooks& frameHooks();
// The hooks as they are before any window class registers its own.
FrameHooks defaultFrameHooks();
