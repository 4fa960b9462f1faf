#include "forms/check_box.h"

CheckBox::CheckBox(QWidget* parent, const QString& name) : Control<QCheckBox>(parent, name)
{
    nativeClick_ = true;
    connect(this, &QAbstractButton::toggled, this, [this] {
        if (onClick)
            onClick();
    });
}
