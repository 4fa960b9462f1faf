#pragma once

#include "forms/control.h"

#include <QTabWidget>

class TabSheet;

// Pages with tabs; its pages are the TabSheets created on it, in creation order.
// A page change by the user asks onChanging(bool& allowChange) first and runs
// onChange after; changing the active page from code runs neither.
// onDrawTab(index, rect, active, painter), when set, draws each tab's contents over
// the tab's plain shape (owner-drawn tabs).
class PageControl : public Control<QTabWidget> {
public:
    PageControl(QWidget* parent, const QString& name);

    int pageCount() const { return count(); }
    TabSheet* page(int index) const;
    TabSheet* activePage() const;
    void setActivePage(TabSheet* page);
    int activePageIndex() const { return currentIndex(); }
    void setActivePageIndex(int index);
    // Fixed tab size; 0 keeps the size the tab's text needs.
    void setTabHeight(int height);
    void setTabWidth(int width);
    // Tabs that do not fit the width wrap onto further rows, so no tab hides behind
    // scroll arrows; off: one row that scrolls.
    bool multiLine() const { return multiLine_; }
    void setMultiLine(bool on);
    // Where a tab is drawn and clicked, in the tab bar's coordinates; empty when hidden.
    QRect tabRect(int index) const;
    int tabRowCount() const;

    std::function<void()> onChange;
    std::function<void(bool&)> onChanging;
    std::function<void(int, const QRect&, bool, QPainter&)> onDrawTab;

private:
    friend class TabSheet;
    friend class PageTabBar;
    bool changeAllowed();

    bool changingFromCode_ = false;
    bool multiLine_ = false;
    int tabHeight_ = 0;
    int tabWidth_ = 0;
};
