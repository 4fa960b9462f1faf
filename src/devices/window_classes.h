#pragma once

// Registers every built instrument window class with the device registry.
void registerInstrumentWindowClasses();
