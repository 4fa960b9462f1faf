#pragma once

#include "interface/window_class_entry.h"

#include <functional>

// The interface-file options of a window class W: capture and restore are given the
// window as a W, and a window of another class is left alone.
template <class W>
InterfaceFileOptions interfaceFileOptionsOf(QStringList deviceNames,
                                            std::function<void(W&, InterfaceFileRecord&)> capture,
                                            std::function<void(W&, const InterfaceFileRecord&)> restore)
{
    InterfaceFileOptions options;
    options.deviceNames = std::move(deviceNames);
    options.capture = [capture = std::move(capture)](Form* window, InterfaceFileRecord& record) {
        if (auto* w = dynamic_cast<W*>(window))
            capture(*w, record);
    };
    options.restore = [restore = std::move(restore)](Form* window, const InterfaceFileRecord& record) {
        if (auto* w = dynamic_cast<W*>(window))
            restore(*w, record);
    };
    return options;
}
