#pragma once

#include <QMenu>
#include <functional>

// A context menu; its items are MenuItems created with it as parent. A control
// shows it on right-click when set as that control's popupMenu.
class PopupMenu : public QMenu {
public:
    PopupMenu(QWidget* parent, const QString& name);

    // Runs onPopup, then shows the menu at a screen position.
    void popupAt(const QPoint& screenPosition);

    std::function<void()> onPopup;
};
