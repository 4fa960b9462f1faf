#pragma once

#include "devices/common/frames/instrument_window.h"
#include "forms/string_grid.h"

#include <QImage>
#include <QPainter>

// Whether the window draws a picture (marker or tick) into a grid cell, over a
// white background.
inline bool cellShowsPicture(InstrumentWindow& window, int col, int row)
{
    QImage image(17, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    window.gridDrawCell(col, row, QRect(0, 0, 17, 24), GridDrawState{}, painter);
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != Qt::white)
                return true;
    return false;
}
