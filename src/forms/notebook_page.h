#pragma once

#include "forms/control.h"

#include <QWidget>

// A page of a Notebook; components on the page are created with it as parent.
class NotebookPage : public Control<QWidget> {
public:
    NotebookPage(QWidget* notebook, const QString& pageName)
        : Control<QWidget>(notebook, QString()), pageName_(pageName)
    {
        setProperty("formsComponent", false);
    }

    QString pageName() const { return pageName_; }

private:
    QString pageName_;
};
