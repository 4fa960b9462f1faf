#include "forms/bevel.h"

#include <QPainter>
#include <qdrawutil.h>

void Bevel::setShape(BevelShape shape)
{
    shape_ = shape;
    update();
}

void Bevel::setRaised(bool raised)
{
    raised_ = raised;
    update();
}

void Bevel::paintEvent(QPaintEvent* event)
{
    Control<QWidget>::paintEvent(event);
    QPainter painter(this);
    const QRect r = rect();
    const bool sunken = !raised_;
    switch (shape_) {
    case BevelShape::Box:
        qDrawShadePanel(&painter, r, palette(), sunken, 1);
        break;
    case BevelShape::Frame:
        qDrawShadeRect(&painter, r, palette(), sunken, 1);
        break;
    case BevelShape::TopLine:
        qDrawShadeLine(&painter, r.left(), r.top(), r.right(), r.top(), palette(), sunken);
        break;
    case BevelShape::BottomLine:
        qDrawShadeLine(&painter, r.left(), r.bottom() - 1, r.right(), r.bottom() - 1, palette(), sunken);
        break;
    case BevelShape::LeftLine:
        qDrawShadeLine(&painter, r.left(), r.top(), r.left(), r.bottom(), palette(), sunken);
        break;
    case BevelShape::RightLine:
        qDrawShadeLine(&painter, r.right() - 1, r.top(), r.right() - 1, r.bottom(), palette(), sunken);
        break;
    case BevelShape::Spacer:
        break;
    }
}
