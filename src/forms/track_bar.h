#pragma once

#include "forms/control.h"

#include <QSlider>

// A track bar (horizontal, 0 to 10, unless set otherwise). onChange runs when the
// position changes, by the user or by setPosition from code.
class TrackBar : public Control<QSlider> {
public:
    TrackBar(QWidget* parent, const QString& name);

    int position() const { return value(); }
    void setPosition(int position) { setValue(position); }
    int min() const { return minimum(); }
    void setMin(int min) { setMinimum(min); }
    int max() const { return maximum(); }
    void setMax(int max) { setMaximum(max); }
    // Distance between tick marks.
    void setFrequency(int frequency) { setTickInterval(frequency); }

    std::function<void()> onChange;
};
