#include "forms/notebook.h"

#include "forms/notebook_page.h"

Notebook::Notebook(QWidget* parent, const QString& name) : Control<QStackedWidget>(parent, name)
{
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        if (onPageChanged)
            onPageChanged();
    });
}

NotebookPage* Notebook::addPage(const QString& pageName)
{
    auto* page = new NotebookPage(this, pageName);
    addWidget(page);
    return page;
}

NotebookPage* Notebook::page(int index) const { return dynamic_cast<NotebookPage*>(widget(index)); }

QStringList Notebook::pages() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names.append(page(i)->pageName());
    return names;
}

void Notebook::setPageIndex(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

QString Notebook::activePage() const
{
    const NotebookPage* p = page(currentIndex());
    return p ? p->pageName() : QString();
}

void Notebook::setActivePage(const QString& pageName)
{
    setPageIndex(int(pages().indexOf(pageName)));
}
