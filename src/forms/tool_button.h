#pragma once

#include "forms/control.h"

#include <QIcon>
#include <QToolButton>

// A flat button that can stay down. With a groupIndex other than 0, a click puts it
// down and puts up the buttons of the same group on the same parent; with allowAllUp
// a click on a down button puts it up. onClick runs on a click (and click() from
// code); setDown from code runs nothing. On a ToolBar it takes the bar's button size.
class ToolButton : public Control<QToolButton> {
public:
    ToolButton(QWidget* parent, const QString& name);

    QString caption() const { return text(); }
    // On a tool bar, the bar makes room for a caption that needs more than its button size.
    void setCaption(const QString& caption);
    bool down() const { return isChecked(); }
    void setDown(bool down);
    int groupIndex() const { return groupIndex_; }
    void setGroupIndex(int group);
    bool allowAllUp() const { return allowAllUp_; }
    void setAllowAllUp(bool allow) { allowAllUp_ = allow; }
    // The picture, with the caption to its right.
    void setImage(const QIcon& image);

private:
    void clickedByUser(bool checkedNow);

    int groupIndex_ = 0;
    bool allowAllUp_ = false;
};

// A speed button is the same button.
using SpeedButton = ToolButton;
