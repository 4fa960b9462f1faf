#include "forms/edit.h"

Edit::Edit(QWidget* parent, const QString& name) : Control<QLineEdit>(parent, name)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (onChange)
            onChange();
    });
}
