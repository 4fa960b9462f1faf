#pragma once

#include "forms/control.h"

#include <QWidget>

// A surface the window draws on: onPaint(QPainter&) draws it whenever it is painted.
// invalidate() asks for a repaint (drawing happens only in onPaint).
class PaintBox : public Control<QWidget> {
public:
    PaintBox(QWidget* parent, const QString& name) : Control<QWidget>(parent, name) {}

    void invalidate() { update(); }

    std::function<void(QPainter&)> onPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};
