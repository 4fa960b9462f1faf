#pragma once

#include <QString>
#include <QStringList>

class ComboBox;
class Edit;
class GroupBox;
class Label;
class QWidget;

// The controls the datalogger's pages are built from, placed at design positions.
Label* makeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top);
Edit* makeEdit(QWidget* parent, const QString& name, int left, int top, int width = 80);
// A list that takes no typing.
ComboBox* makeChoiceBox(QWidget* parent, const QString& name, const QStringList& items, int left, int top,
                        int width = 90);
GroupBox* makeGroup(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height);
