#include "forms/tab_sheet.h"

#include "forms/page_control.h"

TabSheet::TabSheet(PageControl* pageControl, const QString& name)
    : Control<QWidget>(pageControl, name), pageControl_(pageControl)
{
    pageControl->changingFromCode_ = true;
    pageControl->addTab(this, QString());
    pageControl->changingFromCode_ = false;
}

QString TabSheet::caption() const { return pageControl_->tabText(pageIndex()); }

void TabSheet::setCaption(const QString& caption)
{
    pageControl_->setTabText(pageIndex(), caption);
}

int TabSheet::pageIndex() const { return pageControl_->indexOf(const_cast<TabSheet*>(this)); }

bool TabSheet::tabVisible() const { return pageControl_->isTabVisible(pageIndex()); }

void TabSheet::setTabVisible(bool visible)
{
    pageControl_->changingFromCode_ = true;
    pageControl_->setTabVisible(pageIndex(), visible);
    pageControl_->changingFromCode_ = false;
}
