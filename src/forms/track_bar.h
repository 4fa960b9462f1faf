#pragma once

#include "forms/range_control.h"

#include <QSlider>

// A track bar, 0 to 10 with a tick at each step unless set otherwise.
class TrackBar : public RangeControl<QSlider> {
public:
    TrackBar(QWidget* parent, const QString& name);

    // Distance between tick marks.
    void setFrequency(int frequency) { setTickInterval(frequency); }
};
