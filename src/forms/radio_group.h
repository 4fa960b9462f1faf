#pragma once

#include "forms/control.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

// A group of radio buttons made from a list of items. onClick runs when the chosen
// item changes, by the user or by setItemIndex from code. itemIndex is -1 for none.
class RadioGroup : public Control<QGroupBox> {
public:
    RadioGroup(QWidget* parent, const QString& name);

    QString caption() const { return title(); }
    void setCaption(const QString& caption) { setTitle(caption); }
    QStringList items() const { return items_; }
    // Keeps the item index when it is still in range, else the last item.
    void setItems(const QStringList& items);
    void addItem(const QString& item);
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);
    int columns() const { return columns_; }
    void setColumns(int columns);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void arrange();

    QStringList items_;
    QList<QRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
};
