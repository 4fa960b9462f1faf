#pragma once

#include "forms/control.h"

#include <QLabel>

// A text label. With autoSize (on by default) it takes the size of its caption (a
// label hidden on a shown window takes it when it shows).
// Alignment, word wrap and font are the QLabel's own.
class Label : public Control<QLabel> {
public:
    Label(QWidget* parent, const QString& name);
    // A label built whole: its caption first, then its place (the size given, not the caption's).
    Label(QWidget* parent, const QString& name, const QRect& bounds, const QString& caption = {});

    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitCaption();

    bool autoSize_ = true;
    bool fitWhenShown_ = false;
};
