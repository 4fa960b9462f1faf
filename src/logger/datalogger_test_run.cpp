// The test run's controls. The run loop, Start, Stop, Pause and the point changes are
// built with the test run; until then these handlers do nothing.

#include "logger/datalogger_window.h"

// TODO(test run): Stop.
void TDataloggerWindow::SpeedButton1Click(QObject*) {}

// TODO(test run): Start.
void TDataloggerWindow::SpeedButton2Click(QObject*) {}

// TODO(test run): Pause.
void TDataloggerWindow::SpeedButton3Click(QObject*) {}

// TODO(test run): back one set-point.
void TDataloggerWindow::BitBtn2Click(QObject*) {}

// TODO(test run): forward one set-point.
void TDataloggerWindow::BitBtn3Click(QObject*) {}

// TODO(test run): the 400 ms run loop.
void TDataloggerWindow::Timer1Timer() {}

// TODO(test run): the immediate-log request on a change of the trigger channel's value.
void TDataloggerWindow::Edit37Change() {}

// TODO(test setup files): the four commands the frame's test setup menu forwards.
void TDataloggerWindow::LoadTestSetupDialog() {}
void TDataloggerWindow::LoadDefaultTestSetup() {}
void TDataloggerWindow::SaveTestSetupDialog() {}
void TDataloggerWindow::SaveDefaultTestSetup() {}
