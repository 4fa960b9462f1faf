#include "forms/label.h"

Label::Label(QWidget* parent, const QString& name) : Control<QLabel>(parent, name) {}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    if (autoSize_ && align() == Align::None && !wordWrap())
        adjustSize();
}

void Label::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_ && align() == Align::None && !wordWrap())
        adjustSize();
}
