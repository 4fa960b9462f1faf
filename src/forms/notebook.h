#pragma once

#include "forms/control.h"

#include <QStackedWidget>
#include <QStringList>

class NotebookPage;

// Pages without tabs, one shown at a time; the pages are added with addPage and
// chosen by index or by name. onPageChanged runs when the shown page changes (from
// code too).
class Notebook : public Control<QStackedWidget> {
public:
    Notebook(QWidget* parent, const QString& name);

    NotebookPage* addPage(const QString& pageName);
    int pageCount() const { return count(); }
    NotebookPage* page(int index) const;
    // The page of that name, or null.
    NotebookPage* page(const QString& pageName) const { return page(int(pages().indexOf(pageName))); }
    QStringList pages() const;
    int pageIndex() const { return currentIndex(); }
    void setPageIndex(int index);
    // The name of the shown page; setting an unknown name changes nothing.
    QString activePage() const;
    void setActivePage(const QString& pageName);

    std::function<void()> onPageChanged;
};
