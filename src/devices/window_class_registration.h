#pragma once

#include "interface/device_registry.h"

// Makes a window class creatable: its factory, and what the class adds to its
// registry entry beyond the program-wide tables (interface-file options). The
// class's own .cpp ends with REGISTER_WINDOW_CLASS(TClass) or
// REGISTER_WINDOW_CLASS(TClass, options), and window_classes.cpp lists the class.
template <class Window>
void registerWindowClass(const QString& className, std::optional<InterfaceFileOptions> options = {})
{
    DeviceRegistry& registry = deviceRegistry();
    registry.registerFactory(className, [] { return new Window(); });
    if (options)
        registry.windowClass(className)->interfaceFileOptions = std::move(options);
}

#define REGISTER_WINDOW_CLASS(Class, ...)                                                  \
    void registerWindowClass_##Class()                                                     \
    {                                                                                      \
        registerWindowClass<Class>(QStringLiteral(#Class) __VA_OPT__(, ) __VA_ARGS__);     \
    }
