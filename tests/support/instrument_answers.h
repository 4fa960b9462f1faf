#pragma once

class InstrumentWindow;

// Before a tick that reads what a window's instrument said: waits until the simulator on
// the window's line has heard everything that reached the line and its immediate answers
// wait in the port, however slowly the machine runs. A reply the simulator holds back is
// not waited for; one it sends late or in parts on purpose, and a window on no simulator's
// line (a network peer, a closed port), get a moment of real time for bytes to come.
void waitForInstrumentAnswers(InstrumentWindow& window);
