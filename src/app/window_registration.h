#pragma once

// Makes the window classes that are built known to the program: instrument factories
// and tips switches in the device registry, and the frame's hooks for windows built
// in other folders. Run at program start, before the frame exists; safe to run again.
void registerWindowClasses();
