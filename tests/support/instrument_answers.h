#pragma once

class InstrumentWindow;

// Before a tick that reads what a window's instrument said: waits until the simulator on
// the window's line has heard everything that reached the line and its immediate answers
// wait in the port, however slowly the machine runs. A reply the simulator holds back or sends
// late (on purpose) is not waited for. A window on no simulator's line (a network peer, a
// closed port) gets a moment of real time for bytes to come, as nothing tells more there.
void waitForInstrumentAnswers(InstrumentWindow& window);
