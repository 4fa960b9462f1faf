#include "forms/menu_item.h"

#include "forms/control_base.h"

#include <QMenu>
#include <QMenuBar>

namespace {
const QLatin1String separatorCaption("-");
}

MenuItem::MenuItem(QObject* parent, const QString& name) : QAction(parent)
{
    nameComponent(this, name);
    if (auto* item = dynamic_cast<MenuItem*>(parent))
        item->addChild(this);
    else if (auto* bar = qobject_cast<QMenuBar*>(parent))
        bar->addAction(this);
    else if (auto* menu = qobject_cast<QMenu*>(parent))
        menu->addAction(this);
    connect(this, &QAction::triggered, this, [this] { chosen(); });
}

MenuItem::~MenuItem()
{
    if (auto* parent = parentItem())
        parent->removeChild(this);
    submenu_.reset();
}

void MenuItem::setCaption(const QString& caption)
{
    // A separator carries no text: some styles draw a separator's text as a heading.
    const bool separator = caption == separatorCaption;
    setSeparator(separator);
    setText(separator ? QString() : caption);
}

void MenuItem::setChecked(bool checked)
{
    setCheckable(true);
    QAction::setChecked(checked);
}

MenuItem* MenuItem::parentItem() const { return dynamic_cast<MenuItem*>(parent()); }

void MenuItem::click()
{
    if (onClick)
        onClick();
}

void MenuItem::addChild(MenuItem* child)
{
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        setMenu(submenu_.get());
    }
    items_.append(child);
    submenu_->addAction(child);
}

void MenuItem::removeChild(MenuItem* child)
{
    items_.removeAll(child);
    if (submenu_)
        submenu_->removeAction(child);
}

void MenuItem::chosen()
{
    if (isCheckable() && !autoCheck_)
        QAction::setChecked(!isChecked());
    click();
}
