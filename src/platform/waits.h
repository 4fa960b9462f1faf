#pragma once

// The two kinds of wait the program uses. Under manual time (tests) both move the
// program's clock by the time asked and wait only a moment of real time, so a
// simulator thread can answer while a test still runs in milliseconds.
void sleepMs(int ms);               // blocking: no event is processed
void pumpMessagesFor(int ms);       // processes events (timers, other windows) meanwhile
