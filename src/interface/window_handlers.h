#pragma once

#include "forms/form.h"

#include <utility>

// A handler of one window class where the registry hands over any form (an interface
// file's capture, restore and reattach): it runs with the window as its class, and
// never on a window of another class.
template <class Window, class Handler>
auto asWindow(Handler handler)
{
    return [handler = std::move(handler)](Form* form, auto&&... args) {
        if (auto* window = dynamic_cast<Window*>(form))
            handler(*window, std::forward<decltype(args)>(args)...);
    };
}
