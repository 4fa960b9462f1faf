#pragma once

// Makes the frame create the interface window at its start, and gives the window the
// frame's tiled background, Clear All and the running-test question. Run at program
// start with the other window classes; safe to run again.
void registerInterfaceWindow();
