#pragma once

#include "forms/control.h"

#include <QListWidget>
#include <QStringList>

// A list of text items. onClick runs when the user selects an item (not when
// setItemIndex is called from code); onDblClick on a double click.
class ListBox : public Control<QListWidget> {
public:
    ListBox(QWidget* parent, const QString& name);

    QStringList items() const;
    void setItems(const QStringList& items);
    // addItem, clear and count are the QListWidget's own.
    QString item(int index) const;
    int itemIndex() const { return currentRow(); }
    void setItemIndex(int index);
    bool selected(int index) const;
    void setMultiSelect(bool multiSelect);
};
