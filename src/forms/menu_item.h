#pragma once

#include <QAction>
#include <QList>
#include <functional>
#include <memory>

class QMenu;

// A menu item: a QAction in a MainMenu, a PopupMenu or under another MenuItem (the
// parent given at construction; items appear in creation order). The caption "-"
// makes a separator, which shows no text. Choosing the item runs onClick; setting checked from code does
// not, and choosing a checked item does not toggle it (set autoCheck for that).
class MenuItem : public QAction {
public:
    MenuItem(QObject* parent, const QString& name);
    ~MenuItem() override;

    QString caption() const { return isSeparator() ? QStringLiteral("-") : text(); }
    void setCaption(const QString& caption);
    bool checked() const { return isChecked(); }
    void setChecked(bool checked);
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool autoCheck) { autoCheck_ = autoCheck; }
    bool visible() const { return isVisible(); }
    bool enabled() const { return isEnabled(); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Child items, in order.
    int count() const { return int(items_.size()); }
    MenuItem* item(int index) const { return items_.value(index); }
    MenuItem* parentItem() const;

    // Runs onClick as if the user chose the item.
    void click();

    std::function<void()> onClick;

private:
    void addChild(MenuItem* child);
    void removeChild(MenuItem* child);
    void chosen();

    QList<MenuItem*> items_;
    std::unique_ptr<QMenu> submenu_;
    bool autoCheck_ = false;
    int tag_ = 0;
};
