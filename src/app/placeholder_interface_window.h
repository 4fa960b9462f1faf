#pragma once

#include "forms/form.h"

class Button;
class Panel;

// Stands in for the interface window ("Device Selector") until the interface code sets
// its own window through frameHooks(): it has the place, the size and the tips button
// the frame and the other windows rely on, and no palette or port tree.
class PlaceholderInterfaceWindow : public Form {
public:
    PlaceholderInterfaceWindow();

    Panel* Panel1;     // hidden strip holding the tips button
    Button* Button1;   // balloon tips: nothing to show on this window

    void FormCreate();
    void Button1Click(QObject* sender = nullptr);
};
