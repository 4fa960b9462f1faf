#include "forms/up_down.h"

#include <QLineEdit>
#include <QToolButton>

UpDown::UpDown(QWidget* parent, const QString& name)
    : Control<QWidget>(parent, name), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    nativeClick_ = true;
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { click(UpDownButton::Next); });
    connect(down_, &QToolButton::clicked, this, [this] { click(UpDownButton::Prev); });
    setBounds(0, 0, 17, 21);
}

void UpDown::setPosition(int position)
{
    position_ = std::clamp(position, min_, std::max(min_, max_));
    showPosition();
}

void UpDown::setMin(int min)
{
    min_ = min;
    setPosition(position_);
}

void UpDown::setMax(int max)
{
    max_ = max;
    setPosition(position_);
}

void UpDown::setAssociate(QLineEdit* edit)
{
    associate_ = edit;
    showPosition();
}

void UpDown::click(UpDownButton button)
{
    setPosition(position_ + (button == UpDownButton::Next ? increment_ : -increment_));
    if (onClick)
        onClick(button);
}

void UpDown::showPosition()
{
    if (associate_)
        associate_->setText(QString::number(position_));
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    Control<QWidget>::resizeEvent(event);
    const int half = QWidget::height() / 2;
    up_->setGeometry(0, 0, QWidget::width(), half);
    down_->setGeometry(0, half, QWidget::width(), QWidget::height() - half);
}
