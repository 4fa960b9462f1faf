#include "forms/scroll_bar.h"

ScrollBar::ScrollBar(QWidget* parent, const QString& name) : Control<QScrollBar>(parent, name)
{
    setOrientation(Qt::Horizontal);
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (onChange)
            onChange();
    });
}
