#pragma once

#include <functional>

// Waits in real time, checking often, until predicate holds or timeoutMs has
// passed; true when it held. For what another thread (a simulator, the kernel)
// does; the program's own time-outs are tested by moving its clock instead. The
// default bound is generous, for a loaded machine; a check that something does
// not happen gives its own short bound.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

// The same while processing this thread's events, for what reaches the program
// through its event loop (sockets, timers that really run).
bool processEventsUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);
