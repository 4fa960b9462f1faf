#pragma once

#include "forms/control.h"

#include <QLabel>

// A text label. With autoSize (on by default) it takes the size of its caption.
// Alignment, word wrap and font are the QLabel's own.
class Label : public Control<QLabel> {
public:
    Label(QWidget* parent, const QString& name);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

private:
    bool autoSize_ = true;
};
