#pragma once

#include "forms/control.h"

#include <QWidget>

enum class BevelShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };

// A drawn bevel line or box (lowered by default).
class Bevel : public Control<QWidget> {
public:
    Bevel(QWidget* parent, const QString& name) : Control<QWidget>(parent, name) {}

    void setShape(BevelShape shape);
    void setRaised(bool raised);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BevelShape shape_ = BevelShape::Box;
    bool raised_ = false;
};
