#pragma once

// Makes the faces the windows are laid out for available to the program under their
// own names. Debian's Tahoma (package fonts-wine) lies outside the folders the system's
// font lookup searches, so the program loads it itself; the Arial-metric face
// (fonts-liberation2) is found as "Arial" by the system's own aliases. Missing files
// are skipped: the nearest installed face then stands in.
void loadLayoutFonts();
