#pragma once

#include "forms/control.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

// DropDown: the text can be typed; DropDownList: only an item can be chosen.
enum class ComboStyle { DropDown, DropDownList };

// A combo box. onChange runs when the user chooses an item or types; setting the item
// index or the text from code runs nothing. With ignoreTypedKeys every typed
// character is discarded (no typing, no jump to the item of the first letter);
// arrow keys and the mouse still choose.
class ComboBox : public Control<QComboBox> {
public:
    ComboBox(QWidget* parent, const QString& name);

    ComboStyle style() const { return isEditable() ? ComboStyle::DropDown : ComboStyle::DropDownList; }
    void setStyle(ComboStyle style);

    QStringList items() const;
    void setItems(const QStringList& items);
    // addItem and clear are the QComboBox's own.
    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index);
    // The shown text. In a DropDownList setText chooses the item of that text, if any.
    QString text() const { return currentText(); }
    void setText(const QString& text);

    bool ignoreTypedKeys() const { return ignoreTypedKeys_; }
    void setIgnoreTypedKeys(bool ignore) { ignoreTypedKeys_ = ignore; }

    std::function<void()> onChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool discards(QKeyEvent* event) const;

    bool ignoreTypedKeys_ = false;
    QPointer<QLineEdit> watchedEdit_;
};
