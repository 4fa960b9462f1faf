#include "forms/check_list_box.h"

#include <QListWidgetItem>

CheckListBox::CheckListBox(QWidget* parent, const QString& name) : ListBox(parent, name)
{
    connect(this, &QListWidget::itemChanged, this, [this] {
        if (!settingFromCode_ && onClickCheck)
            onClickCheck();
    });
}

void CheckListBox::setItems(const QStringList& items)
{
    settingFromCode_ = true;
    ListBox::setItems(items);
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* it = QListWidget::item(i);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    settingFromCode_ = false;
}

bool CheckListBox::checked(int index) const
{
    const QListWidgetItem* it = QListWidget::item(index);
    return it && it->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int index, bool checked)
{
    QListWidgetItem* it = QListWidget::item(index);
    if (!it)
        return;
    settingFromCode_ = true;
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    settingFromCode_ = false;
}
