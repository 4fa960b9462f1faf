#pragma once

#include "forms/form.h"

class Button;
class Label;
class Panel;

// The About box: the program's name and maker, shown modally by the Help menu.
class TAboutBox : public Form {
public:
    TAboutBox();

    Panel* Panel1;
    Label* ProductName;
    Label* Copyright;
    Label* Comments;
    Button* OKButton;
};
