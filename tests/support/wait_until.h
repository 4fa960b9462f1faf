#pragma once

#include <functional>

// Waits in real time, checking often, until predicate holds or timeoutMs has
// passed; true when it held. For what another thread (a simulator, the kernel)
// does; the program's own time-outs are tested by moving its clock instead.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 500);
