#pragma once

#include "forms/form.h"

class Image;

// The backdrop right of the interface window: a borderless child showing "No Devices
// Connected" where instrument windows will lie once they are placed. It lives until
// the program ends.
class TNoDevices : public Form {
public:
    TNoDevices();

    static constexpr int DesignedWidth = 366;

    Image* Image1;

    void FormCreate();
    // Shows the window's size, for setting up a bench's screen layout.
    void FormDblClick();
};
