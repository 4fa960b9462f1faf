#include "forms/tool_button.h"

#include "forms/tool_bar.h"

ToolButton::ToolButton(QWidget* parent, const QString& name) : Control<QToolButton>(parent, name)
{
    nativeClick_ = true;
    setAutoRaise(true);
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, [this](bool checkedNow) { clickedByUser(checkedNow); });
    if (auto* bar = dynamic_cast<ToolBar*>(parent))
        bar->arrange();
}

void ToolButton::setCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    if (auto* bar = dynamic_cast<ToolBar*>(parentWidget()))
        bar->arrange();
}

void ToolButton::setDown(bool down)
{
    setChecked(down);
    if (!down || groupIndex_ == 0 || !parentWidget())
        return;
    for (QObject* sibling : parentWidget()->children()) {
        auto* other = dynamic_cast<ToolButton*>(sibling);
        if (other && other != this && other->groupIndex_ == groupIndex_)
            other->setChecked(false);
    }
}

void ToolButton::setGroupIndex(int group) { groupIndex_ = group; }

void ToolButton::setImage(const QIcon& image)
{
    setIcon(image);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void ToolButton::clickedByUser(bool checkedNow)
{
    // Qt has toggled the button; put it where the group rules say.
    const bool wasDown = !checkedNow;
    if (groupIndex_ == 0)
        setDown(false);
    else
        setDown(!(wasDown && allowAllUp_));
    if (onClick)
        onClick();
}
