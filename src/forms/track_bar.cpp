#include "forms/track_bar.h"

TrackBar::TrackBar(QWidget* parent, const QString& name) : RangeControl<QSlider>(parent, name)
{
    setRange(0, 10);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
}
