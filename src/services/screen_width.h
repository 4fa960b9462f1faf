#pragma once

#include <optional>

// Width in pixels of the screen the program runs on; the start lays out the interface
// window and the backdrop across it. Tests fix it, since the test screen has no set size.
int screenWidth();
void setScreenWidthOverride(std::optional<int> width);
