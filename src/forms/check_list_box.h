#pragma once

#include "forms/list_box.h"

#include <functional>

// A list whose items each carry a tick box. onClickCheck runs when the user ticks or
// unticks an item (not when setChecked is called from code).
class CheckListBox : public ListBox {
public:
    CheckListBox(QWidget* parent, const QString& name);

    // The items, all unticked.
    void setItems(const QStringList& items);
    bool checked(int index) const;
    void setChecked(int index, bool checked);

    std::function<void()> onClickCheck;

private:
    bool settingFromCode_ = false;
};
