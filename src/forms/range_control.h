#pragma once

#include "forms/control.h"

#include <QAbstractSlider>
#include <functional>

// A control with a position between min and max (a scroll bar, a track bar),
// horizontal unless set otherwise. onChange runs when the position changes, by the
// user or by setPosition from code.
template <class Slider>
class RangeControl : public Control<Slider> {
public:
    RangeControl(QWidget* parent, const QString& name) : Control<Slider>(parent, name)
    {
        this->setOrientation(Qt::Horizontal);
        QObject::connect(this, &QAbstractSlider::valueChanged, this, [this] {
            if (onChange)
                onChange();
        });
    }

    int position() const { return this->value(); }
    void setPosition(int position) { this->setValue(position); }
    int min() const { return this->minimum(); }
    void setMin(int min) { this->setMinimum(min); }
    int max() const { return this->maximum(); }
    void setMax(int max) { this->setMaximum(max); }

    std::function<void()> onChange;
};
