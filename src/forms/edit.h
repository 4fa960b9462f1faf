#pragma once

#include "forms/control.h"

#include <QLineEdit>

// A one-line text box. onChange runs on every change of the text, by the user or by
// setText (not when setText leaves the text as it was). maxLength, readOnly and
// selection are the QLineEdit's own.
class Edit : public Control<QLineEdit> {
public:
    Edit(QWidget* parent, const QString& name);

    std::function<void()> onChange;
};
