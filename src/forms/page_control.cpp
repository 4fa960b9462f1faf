#include "forms/page_control.h"

#include "forms/tab_sheet.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

#include <algorithm>

// The tab bar that asks the page control before the user changes the page, and lets
// it size and draw the tabs.
class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(PageControl* owner) : QTabBar(owner), owner_(owner) {}

    // The tabs wrapped onto rows of the page control's width, in tab order, every row
    // as high as the highest tab; an empty rectangle for a hidden tab. The rows turn
    // round so the current tab's row lies next to the pages, as multi-row tabs do:
    // a raised tab in a row further up would cover the tabs below it.
    QList<QRect> wrappedRects() const
    {
        const int width = std::max(1, owner_->width());
        int rowHeight = 0;
        for (int i = 0; i < count(); ++i) {
            if (isTabVisible(i))
                rowHeight = std::max(rowHeight, tabSizeHint(i).height());
        }
        QList<QRect> rects(count());
        QList<int> rowOf(count(), -1);
        int x = 0;
        int row = 0;
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            const int tabWidth = std::min(tabSizeHint(i).width(), width);
            if (x > 0 && x + tabWidth > width) {
                x = 0;
                ++row;
            }
            rects[i] = QRect(x, 0, tabWidth, rowHeight);
            rowOf[i] = row;
            x += tabWidth;
        }
        const int rows = row + 1;
        const int currentRow = rowOf.value(currentIndex(), -1) >= 0 ? rowOf[currentIndex()] : rows - 1;
        for (int i = 0; i < count(); ++i) {
            if (rowOf[i] >= 0)
                rects[i].moveTop((rowOf[i] - currentRow - 1 + rows) % rows * rowHeight);
        }
        return rects;
    }

    int wrappedIndexAt(const QPoint& point) const
    {
        const QList<QRect> rects = wrappedRects();
        for (int i = 0; i < rects.size(); ++i) {
            if (rects[i].contains(point))
                return i;
        }
        return -1;
    }

    QSize sizeHint() const override
    {
        if (!owner_->multiLine_)
            return QTabBar::sizeHint();
        int bottom = 0;
        for (const QRect& rect : wrappedRects())
            bottom = std::max(bottom, rect.bottom() + 1);
        return {std::max(1, owner_->width()), bottom};
    }

    QSize minimumSizeHint() const override
    {
        return owner_->multiLine_ ? sizeHint() : QTabBar::minimumSizeHint();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        const int index = owner_->multiLine_ ? wrappedIndexAt(at) : tabAt(at);
        if (index >= 0 && index != currentIndex() && !owner_->changeAllowed())
            return;
        if (!owner_->multiLine_) {
            QTabBar::mousePressEvent(event);
            return;
        }
        // The base class knows only its own one-row places.
        if (index >= 0 && event->button() == Qt::LeftButton)
            setCurrentIndex(index);
        event->accept();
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
        if (!owner_->onDrawTab && !owner_->multiLine_) {
            QTabBar::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        const QList<QRect> places = owner_->multiLine_ ? wrappedRects() : QList<QRect>();
        const auto place = [&](int i) { return owner_->multiLine_ ? places[i] : tabRect(i); };
        // The current tab last, so it overlaps its neighbours as a raised tab does.
        QList<int> order;
        for (int i = 0; i < count(); ++i) {
            if (isTabVisible(i) && i != currentIndex())
                order << i;
        }
        if (currentIndex() >= 0 && isTabVisible(currentIndex()))
            order << currentIndex();
        for (int i : order) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            option.rect = place(i);
            // Hover follows the base class's one-row places, not these.
            if (owner_->multiLine_)
                option.state &= ~QStyle::State_MouseOver;
            if (!owner_->onDrawTab) {
                painter.drawControl(QStyle::CE_TabBarTab, option);
                continue;
            }
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            painter.save();
            painter.setPen(palette().color(QPalette::WindowText));
            owner_->onDrawTab(i, option.rect, i == currentIndex(), painter);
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

void PageControl::setMultiLine(bool on)
{
    multiLine_ = on;
    tabBar()->setUsesScrollButtons(!on);
    tabBar()->updateGeometry();
    tabBar()->update();
    // The tab bar's height decides where the pages begin.
    QResizeEvent relayout(size(), size());
    QTabWidget::resizeEvent(&relayout);
}

QRect PageControl::tabRect(int index) const
{
    if (index < 0 || index >= count() || !tabBar()->isTabVisible(index))
        return {};
    if (!multiLine_)
        return tabBar()->tabRect(index);
    return static_cast<PageTabBar*>(tabBar())->wrappedRects().value(index);
}

int PageControl::tabRowCount() const
{
    QList<int> tops;
    for (int i = 0; i < count(); ++i) {
        const QRect rect = tabRect(i);
        if (!rect.isEmpty() && !tops.contains(rect.top()))
            tops << rect.top();
    }
    return int(tops.size());
}

bool PageControl::changeAllowed()
{
    bool allow = true;
    if (onChanging)
        onChanging(allow);
    return allow;
}
