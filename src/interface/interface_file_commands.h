#pragma once

#include <QString>

class InterfaceFileHost;

// The File menu's four interface commands, as the interface window carries them out.

// Full path of "default.int" beside the executable.
QString defaultInterfacePath();

// Asks for a file name ("Save Interface File") and saves the interface there.
void saveInterfaceWithDialog(InterfaceFileHost& host);
// Asks for an existing file ("Open Interface File") and loads it.
void loadInterfaceWithDialog(InterfaceFileHost& host);
// Loads "default.int", or says it cannot be found.
void loadDefaultInterface(InterfaceFileHost& host);
// Saves to "default.int", asking first when it exists.
void saveDefaultInterface(InterfaceFileHost& host);
