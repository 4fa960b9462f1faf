#pragma once

#include "devices/common/thermometer_window.h"
#include "forms/string_grid.h"

#include <QPoint>

// Clicks the log-flag cell of a reading-grid row as the user does, turning its logging over.
inline void clickLogFlag(ThermometerWindow& window, int row)
{
    const QPoint at = window.StringGrid1->cellRect(6, row).center();
    window.gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
}
