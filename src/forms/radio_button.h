#pragma once

#include "forms/control.h"

#include <QRadioButton>

// A radio button; checking one unchecks its siblings in the same parent. onClick runs
// when the button becomes checked, by the user or by setChecked(true) from code.
class RadioButton : public Control<QRadioButton> {
public:
    RadioButton(QWidget* parent, const QString& name);

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    bool checked() const { return isChecked(); }
};
