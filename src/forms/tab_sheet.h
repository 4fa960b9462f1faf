#pragma once

#include "forms/control.h"

#include <QWidget>

class PageControl;

// A page of a PageControl, added as its last page at creation.
class TabSheet : public Control<QWidget> {
public:
    TabSheet(PageControl* pageControl, const QString& name);

    QString caption() const;
    void setCaption(const QString& caption);
    int pageIndex() const;
    PageControl* pageControl() const { return pageControl_; }
    bool tabVisible() const;
    void setTabVisible(bool visible);

private:
    PageControl* pageControl_;
};
