#pragma once

#include "forms/range_control.h"

#include <QScrollBar>

// A scroll bar.
class ScrollBar : public RangeControl<QScrollBar> {
public:
    using RangeControl::RangeControl;

    void setSmallChange(int step) { setSingleStep(step); }
    void setLargeChange(int step) { setPageStep(step); }
};
