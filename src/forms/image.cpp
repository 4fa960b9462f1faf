#include "forms/image.h"

#include <QBitmap>
#include <QPainter>

void Image::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    if (autoSize_ && !picture_.isNull())
        setBounds(left(), top(), picture_.width(), picture_.height());
    update();
}

void Image::draw(const std::function<void(QPainter&)>& drawing)
{
    if (picture_.isNull()) {
        picture_ = QPixmap(std::max(1, QWidget::width()), std::max(1, QWidget::height()));
        picture_.fill(Qt::white);
    }
    {
        QPainter painter(&picture_);
        drawing(painter);
    }
    update();
}

void Image::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void Image::setCenter(bool center)
{
    center_ = center;
    update();
}

void Image::setTransparent(bool transparent)
{
    transparent_ = transparent;
    update();
}

void Image::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    setPicture(picture_);
}

void Image::paintEvent(QPaintEvent* event)
{
    Control<QWidget>::paintEvent(event);
    if (picture_.isNull())
        return;
    QPixmap shown = picture_;
    if (transparent_) {
        const QImage image = picture_.toImage();
        shown.setMask(QBitmap::fromImage(
            image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    }
    QPainter painter(this);
    if (stretch_)
        painter.drawPixmap(rect(), shown);
    else if (center_)
        painter.drawPixmap((QWidget::width() - shown.width()) / 2,
                           (QWidget::height() - shown.height()) / 2, shown);
    else
        painter.drawPixmap(0, 0, shown);
}
