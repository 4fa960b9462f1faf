#pragma once

// The program start up to the message loop: the frame window and the hidden dialogs.
void StartProgram();

// Frees what StartProgram made: the frame with every child window, and the dialogs.
void EndProgram();
