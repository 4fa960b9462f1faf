#pragma once

#include "forms/control.h"
#include "forms/form.h"

#include <QPushButton>

// A push button. onClick runs on a user's click and on click() from code. A button
// with a modalResult sets it on its form when clicked (ending the form's showModal).
class Button : public Control<QPushButton> {
public:
    Button(QWidget* parent, const QString& name);
    // A button built whole: its caption, its place and what a click runs.
    Button(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds,
           std::function<void()> click);

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    ModalResult modalResult() const { return modalResult_; }
    void setModalResult(ModalResult result) { modalResult_ = result; }
    // The picture beside the caption.
    void setGlyph(const QPixmap& glyph);

private:
    ModalResult modalResult_ = ModalResult::None;
};

// A button with a picture is the same button.
using BitBtn = Button;
