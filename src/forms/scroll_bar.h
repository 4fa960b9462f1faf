#pragma once

#include "forms/control.h"

#include <QScrollBar>

// A scroll bar (horizontal unless set otherwise with setOrientation). onChange runs
// when the position changes, by the user or by setPosition from code.
class ScrollBar : public Control<QScrollBar> {
public:
    ScrollBar(QWidget* parent, const QString& name);

    int position() const { return value(); }
    void setPosition(int position) { setValue(position); }
    int min() const { return minimum(); }
    void setMin(int min) { setMinimum(min); }
    int max() const { return maximum(); }
    void setMax(int max) { setMaximum(max); }
    void setSmallChange(int step) { setSingleStep(step); }
    void setLargeChange(int step) { setPageStep(step); }

    std::function<void()> onChange;
};
