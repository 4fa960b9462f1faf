#pragma once

#include <QMenuBar>

// A form's menu bar. Created on a Form, it sits above the form's client area (the
// form's clientHeight excludes it). Its items are MenuItems created with it as parent.
class MainMenu : public QMenuBar {
public:
    MainMenu(QWidget* form, const QString& name);
};
