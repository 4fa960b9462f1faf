#include "forms/tool_bar.h"

#include "forms/tool_button.h"

void ToolBar::setButtonSize(int width, int height)
{
    buttonWidth_ = width;
    buttonHeight_ = height;
    arrange();
}

void ToolBar::arrange()
{
    int x = 0;
    for (QObject* child : children()) {
        auto* button = dynamic_cast<ToolButton*>(child);
        if (!button || !button->visible())
            continue;
        button->setGeometry(x, 0, buttonWidth_, buttonHeight_);
        x += buttonWidth_;
    }
}
