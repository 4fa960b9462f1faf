#pragma once

#include <functional>

// Under manual time, runs at every wait (sleepMs, pumpMessagesFor) after its moment of
// real time: a test gives what the real time of the wait would let the world outside
// do, such as an instrument on another line taking what it was sent. Empty: nothing.
void setManualWaitHook(std::function<void()> hook);
