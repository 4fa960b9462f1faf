#include "forms/tool_bar.h"

#include "forms/tool_button.h"

#include <algorithm>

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
        // As wide as the bar's buttons are, or as the caption beside the picture needs.
        const int width = std::max(buttonWidth_, button->sizeHint().width());
        button->setGeometry(x, 0, width, buttonHeight_);
        x += width;
    }
}
