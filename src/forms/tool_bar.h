#pragma once

#include "forms/control.h"

#include <QWidget>

// A bar placing its ToolButtons left to right in creation order, each of the bar's
// button size.
class ToolBar : public Control<QWidget> {
public:
    ToolBar(QWidget* parent, const QString& name) : Control<QWidget>(parent, name) {}

    int buttonWidth() const { return buttonWidth_; }
    int buttonHeight() const { return buttonHeight_; }
    void setButtonSize(int width, int height);
    void arrange();

private:
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
};
