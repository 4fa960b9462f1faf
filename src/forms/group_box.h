#pragma once

#include "forms/control.h"

#include <QGroupBox>

// A framed container with a caption; its client area starts below the caption.
class GroupBox : public Control<QGroupBox> {
public:
    GroupBox(QWidget* parent, const QString& name) : Control<QGroupBox>(parent, name) {}

    QString caption() const { return title(); }
    void setCaption(const QString& caption) { setTitle(caption); }
};
