#pragma once

#include <QColor>
#include <QPixmap>
#include <QStringList>

// What the instrument window's frame, reading grid and trend graph share of their looks.
namespace instrument_style {

inline const QColor cream(0xFF, 0xFB, 0xF0);
inline const QColor navy(0, 0, 0x80);

struct RangePreset {
    const char* text;
    double min;
    double max;
};
inline constexpr RangePreset rangePresets[] = {
    {"0 to 100", 0, 100}, {"0 to 200", 0, 200}, {"0 to 500", 0, 500},
    {"0 to 1000", 0, 1000}, {"-50 to +50", -50, 50},
};
// The range box's last item: the user's own range.
inline constexpr const char* ownRangeItem = "Specify...";

// What the "Set" picture takes at the right of the setpoint cell.
inline constexpr int setPictureRoom = 30;

// The tick painted on logged rows (the windows' Image2).
QPixmap logTickPicture();

inline const QStringList labelFormats = {"0.0", "0.00", "0.000", "0.0000", "0.00000"};

}
