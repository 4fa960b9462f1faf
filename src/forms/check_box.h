#pragma once

#include "forms/control.h"

#include <QCheckBox>

// A check box. onClick runs whenever the checked state changes: by the user, and
// also by setChecked from code (not when setChecked leaves the state as it was).
class CheckBox : public Control<QCheckBox> {
public:
    CheckBox(QWidget* parent, const QString& name);

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    bool checked() const { return isChecked(); }
};
