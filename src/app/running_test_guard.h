#pragma once

// True while a datalogger among the frame's children runs a test (its run timer is on).
bool TestIsRunning();

// Asked before a command frees the datalogger (Clear All, loading an interface file):
// true when no test runs or the user agrees to end it; false cancels the command.
bool ConfirmDiscardRunningTest();
