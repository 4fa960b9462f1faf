#include "forms/list_box.h"

ListBox::ListBox(QWidget* parent, const QString& name) : Control<QListWidget>(parent, name)
{
    nativeClick_ = true;
    connect(this, &QListWidget::itemPressed, this, [this] {
        if (onClick)
            onClick();
    });
}

QStringList ListBox::items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list.append(QListWidget::item(i)->text());
    return list;
}

void ListBox::setItems(const QStringList& items)
{
    clear();
    addItems(items);
}

QString ListBox::item(int index) const
{
    const QListWidgetItem* it = QListWidget::item(index);
    return it ? it->text() : QString();
}

void ListBox::setItemIndex(int index)
{
    setCurrentRow(index >= 0 && index < count() ? index : -1);
}

bool ListBox::selected(int index) const
{
    const QListWidgetItem* it = QListWidget::item(index);
    return it && it->isSelected();
}

void ListBox::setMultiSelect(bool multiSelect)
{
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::SingleSelection);
}
