#include "forms/track_bar.h"

TrackBar::TrackBar(QWidget* parent, const QString& name) : Control<QSlider>(parent, name)
{
    setOrientation(Qt::Horizontal);
    setRange(0, 10);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (onChange)
            onChange();
    });
}
