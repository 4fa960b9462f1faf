#pragma once

// Makes the frame create the interface window at its start, and gives the window the
// frame's tiled background and Clear All. Run at program start with the other window
// classes; safe to run again.
void registerInterfaceWindow();
