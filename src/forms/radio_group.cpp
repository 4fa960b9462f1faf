#include "forms/radio_group.h"

#include <QRadioButton>

RadioGroup::RadioGroup(QWidget* parent, const QString& name) : Control<QGroupBox>(parent, name) {}

void RadioGroup::setItems(const QStringList& items)
{
    items_ = items;
    if (itemIndex_ >= items_.size())
        itemIndex_ = int(items_.size()) - 1;
    rebuild();
}

void RadioGroup::addItem(const QString& item)
{
    items_.append(item);
    rebuild();
}

void RadioGroup::setItemIndex(int index)
{
    if (index < -1 || index >= items_.size())
        index = -1;
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setAutoExclusive(false);
        buttons_[i]->setChecked(i == index);
        buttons_[i]->setAutoExclusive(true);
    }
    if (onClick)
        onClick();
}

void RadioGroup::setColumns(int columns)
{
    columns_ = std::max(1, columns);
    arrange();
}

void RadioGroup::rebuild()
{
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        button->setChecked(i == itemIndex_);
        connect(button, &QAbstractButton::clicked, this, [this, i] { setItemIndex(i); });
        button->show();
        buttons_.append(button);
    }
    arrange();
}

void RadioGroup::arrange()
{
    if (buttons_.isEmpty())
        return;
    const int top = fontMetrics().height() + 2;
    const int rows = int((buttons_.size() + columns_ - 1) / columns_);
    const int columnWidth = (width() - 16) / columns_;
    const int rowHeight = std::max(1, (height() - top - 4) / rows);
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(8 + (i / rows) * columnWidth, top + (i % rows) * rowHeight,
                                 columnWidth, rowHeight);
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    Control<QGroupBox>::resizeEvent(event);
    arrange();
}
