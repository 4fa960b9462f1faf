#include "logger/datalogger_page_parts.h"

#include "forms/forms.h"

Label* makeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* label = new Label(parent, name);
    label->setCaption(caption);
    label->setLeft(left);
    label->setTop(top);
    return label;
}

Edit* makeEdit(QWidget* parent, const QString& name, int left, int top, int width)
{
    auto* edit = new Edit(parent, name);
    edit->setBounds(left, top, width, 21);
    return edit;
}

ComboBox* makeChoiceBox(QWidget* parent, const QString& name, const QStringList& items, int left, int top,
                        int width)
{
    auto* box = new ComboBox(parent, name);
    box->setItems(items);
    box->setIgnoreTypedKeys(true);
    box->setBounds(left, top, width, 21);
    return box;
}

GroupBox* makeGroup(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height)
{
    auto* group = new GroupBox(parent, name);
    group->setCaption(caption);
    group->setBounds(left, top, width, height);
    return group;
}
