#include "forms/button.h"

namespace {

Form* formOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<Form*>(w))
            return form;
    return nullptr;
}

} // namespace

Button::Button(QWidget* parent, const QString& name) : Control<QPushButton>(parent, name)
{
    nativeClick_ = true;
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        QPointer<Button> alive(this);
        if (onClick)
            onClick();
        if (alive && modalResult_ != ModalResult::None)
            if (Form* form = formOf(this))
                form->setModalResult(modalResult_);
    });
}

Button::Button(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds,
               std::function<void()> click)
    : Button(parent, name)
{
    setCaption(caption);
    setBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    onClick = std::move(click);
}

void Button::setGlyph(const QPixmap& glyph)
{
    setIcon(QIcon(glyph));
    setIconSize(glyph.size());
}
