#include "forms/combo_box.h"

#include <QAbstractItemView>
#include <QLineEdit>

ComboBox::ComboBox(QWidget* parent, const QString& name) : Control<QComboBox>(parent, name)
{
    setInsertPolicy(QComboBox::NoInsert);
    setStyle(ComboStyle::DropDown);
    view()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this] {
        if (onChange)
            onChange();
    });
}

void ComboBox::setStyle(ComboStyle style)
{
    // Making an editable box editable again makes Qt connect its line edit twice and warn.
    if (isEditable() != (style == ComboStyle::DropDown))
        setEditable(style == ComboStyle::DropDown);
    if (lineEdit() && lineEdit() != watchedEdit_) {
        watchedEdit_ = lineEdit();
        lineEdit()->installEventFilter(this);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (onChange)
                onChange();
        });
    }
}

QStringList ComboBox::items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list.append(itemText(i));
    return list;
}

void ComboBox::setItems(const QStringList& items)
{
    const QString typed = isEditable() ? currentText() : QString();
    clear();
    addItems(items);
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(typed);
}

void ComboBox::setItemIndex(int index)
{
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void ComboBox::setText(const QString& text)
{
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (isEditable()) {
        setCurrentIndex(index);
        setEditText(text);
    } else if (index >= 0) {
        setCurrentIndex(index);
    }
}

bool ComboBox::discards(QKeyEvent* event) const
{
    if (!ignoreTypedKeys_ || event->text().isEmpty())
        return false;
    const QChar c = event->text().at(0);
    // Enter and Escape still close the drop-down list.
    return c != QLatin1Char('\r') && c != QLatin1Char('\x1b');
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    if (discards(event)) {
        event->accept();
        return;
    }
    Control<QComboBox>::keyPressEvent(event);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (discards(key))
            return true;
        if (watched == lineEdit() && filterKey(key))
            return true;
    }
    return Control<QComboBox>::eventFilter(watched, event);
}
