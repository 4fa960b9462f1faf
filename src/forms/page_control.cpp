#include "forms/page_control.h"

#include "forms/tab_sheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

// The tab bar that asks the page control before the user changes the page, and lets
// it size and draw the tabs.
class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(PageControl* owner) : QTabBar(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0 && index != currentIndex() && !owner_->changeAllowed())
            return;
        QTabBar::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!owner_->changeAllowed())
            return;
        QTabBar::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (owner_->tabHeight_ > 0)
            size.setHeight(owner_->tabHeight_);
        if (owner_->tabWidth_ > 0)
            size.setWidth(owner_->tabWidth_);
        return size;
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (!owner_->onDrawTab) {
            QTabBar::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
        }
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            painter.save();
            painter.setPen(palette().color(QPalette::WindowText));
            owner_->onDrawTab(i, tabRect(i), i == currentIndex(), painter);
            painter.restore();
        }
    }

private:
    PageControl* owner_;
};

PageControl::PageControl(QWidget* parent, const QString& name) : Control<QTabWidget>(parent, name)
{
    setTabBar(new PageTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!changingFromCode_ && onChange)
            onChange();
    });
}

TabSheet* PageControl::page(int index) const { return dynamic_cast<TabSheet*>(widget(index)); }

TabSheet* PageControl::activePage() const { return dynamic_cast<TabSheet*>(currentWidget()); }

void PageControl::setActivePage(TabSheet* page)
{
    if (page)
        setActivePageIndex(indexOf(page));
}

void PageControl::setActivePageIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    changingFromCode_ = true;
    setCurrentIndex(index);
    changingFromCode_ = false;
}

void PageControl::setTabHeight(int height)
{
    tabHeight_ = height;
    tabBar()->setIconSize(tabBar()->iconSize());
    tabBar()->adjustSize();
}

void PageControl::setTabWidth(int width)
{
    tabWidth_ = width;
    tabBar()->setIconSize(tabBar()->iconSize());
    tabBar()->adjustSize();
}

bool PageControl::changeAllowed()
{
    bool allow = true;
    if (onChanging)
        onChanging(allow);
    return allow;
}
