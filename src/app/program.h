#pragma once

// The program start up to the message loop: the frame window and the hidden dialogs.
void StartProgram();
