#include "forms/label.h"

#include "forms/form.h"

namespace {

bool onShownForm(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (Form::isForm(w))
            return w->isVisible();
    }
    return false;
}

}

Label::Label(QWidget* parent, const QString& name) : Control<QLabel>(parent, name) {}

Label::Label(QWidget* parent, const QString& name, const QRect& bounds, const QString& caption) : Label(parent, name)
{
    setCaption(caption);
    setBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
}

void Label::setCaption(const QString& caption)
{
    // The same caption leaves the label as it is (a label is only fitted to a new caption).
    if (caption == text())
        return;
    setText(caption);
    fitCaption();
}

void Label::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    fitCaption();
}

void Label::fitCaption()
{
    if (!autoSize_ || align() != Align::None || wordWrap())
        return;
    // Measuring the text is most of what a caption costs: a label out of sight on a
    // shown window (on a page behind another) takes its size when it shows.
    if (!isVisible() && onShownForm(this)) {
        fitWhenShown_ = true;
        return;
    }
    fitWhenShown_ = false;
    adjustSize();
}

void Label::showEvent(QShowEvent* event)
{
    Control<QLabel>::showEvent(event);
    if (fitWhenShown_)
        fitCaption();
}
