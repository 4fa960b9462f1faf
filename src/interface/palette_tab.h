#pragma once

#include <QColor>
#include <QString>
#include <vector>

// One maker's tab of the device palette: its logo and the icons the user drags from it.
struct PaletteTab {
    struct Icon {
        QString caption;    // the text under the icon
        QString hint;       // shown in the status panel while the pointer is over the icon
        int deviceName;     // the DeviceNames entry the icon places
        QString mark;       // the short text drawn on the icon's picture
    };

    QString sheetName;      // "TabSheet2"
    QString caption;        // the tab's text, which is the maker's name
    QColor colour;          // of the logo and the icons
    QString initials;       // drawn in the logo's badge
    std::vector<Icon> icons;
};

// The tabs of this configuration, in tab order.
const std::vector<PaletteTab>& paletteTabs();
