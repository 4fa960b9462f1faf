#include "forms/paint_box.h"

#include <QPainter>

void PaintBox::paintEvent(QPaintEvent* event)
{
    Control<QWidget>::paintEvent(event);
    if (onPaint) {
        QPainter painter(this);
        onPaint(painter);
    }
}
