#include "forms/popup_menu.h"

#include "forms/control_base.h"

PopupMenu::PopupMenu(QWidget* parent, const QString& name) : QMenu(parent)
{
    nameComponent(this, name);
}

void PopupMenu::popupAt(const QPoint& screenPosition)
{
    if (onPopup)
        onPopup();
    popup(screenPosition);
}
