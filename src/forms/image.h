#pragma once

#include "forms/control.h"

#include <QPixmap>

// A picture. Drawn at the top-left corner, or centred, or stretched to the bounds.
// With transparent set, the colour of the picture's bottom-left pixel is not drawn.
// With autoSize set, the control takes the picture's size.
class Image : public Control<QWidget> {
public:
    Image(QWidget* parent, const QString& name) : Control<QWidget>(parent, name) {}

    QPixmap picture() const { return picture_; }
    void setPicture(const QPixmap& picture);
    // Draws on the picture (made the size of the control, filled white, when empty).
    void draw(const std::function<void(QPainter&)>& drawing);
    void setStretch(bool stretch);
    void setCenter(bool center);
    void setTransparent(bool transparent);
    void setAutoSize(bool autoSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
};
