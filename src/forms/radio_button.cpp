#include "forms/radio_button.h"

RadioButton::RadioButton(QWidget* parent, const QString& name)
    : Control<QRadioButton>(parent, name)
{
    nativeClick_ = true;
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on && onClick)
            onClick();
    });
}
