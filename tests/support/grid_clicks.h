#pragma once

#include "devices/common/frames/thermometer_window.h"
#include "forms/string_grid.h"

#include <QPoint>

// Clicks the log-flag cell of a reading-grid row as the user does, turning its logging over.
inline void clickLogFlag(ThermometerWindow& window, int row)
{
    const QPoint at = window.StringGrid1->cellRect(6, row).center();
    window.gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
}

// Clicks a cell of a window's reading grid as the user does (the log-flag column of a
// window of another family).
inline void clickGridCell(InstrumentWindow& window, int column, int row)
{
    const QPoint at = window.grid->cellRect(column, row).center();
    window.gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
}
