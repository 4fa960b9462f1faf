#include "forms/panel.h"

#include <QDynamicPropertyChangeEvent>
#include <QPainter>
#include <qdrawutil.h>

Panel::Panel(QWidget* parent, const QString& name) : Control<QFrame>(parent, name)
{
    // A panel has its own colour rather than its parent's.
    setColor(palette().color(QPalette::Button));
    setProperty("caption", QString());
    updateMargins();
}

bool Panel::event(QEvent* event)
{
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "caption") {
        caption_ = property("caption").toString();
        update();
    }
    return Control<QFrame>::event(event);
}

void Panel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void Panel::setBevelOuter(BevelKind bevel)
{
    bevelOuter_ = bevel;
    updateMargins();
}

void Panel::setBevelInner(BevelKind bevel)
{
    bevelInner_ = bevel;
    updateMargins();
}

void Panel::setBevelWidth(int width)
{
    bevelWidth_ = std::max(0, width);
    updateMargins();
}

void Panel::updateMargins()
{
    const int m = bevelWidth_ * ((bevelOuter_ != BevelKind::None) + (bevelInner_ != BevelKind::None));
    setContentsMargins(m, m, m, m);
    alignChildren(this);
    update();
}

void Panel::paintEvent(QPaintEvent* event)
{
    Control<QFrame>::paintEvent(event);
    QPainter painter(this);
    QRect r = rect();
    for (BevelKind bevel : {bevelOuter_, bevelInner_}) {
        if (bevel == BevelKind::None)
            continue;
        qDrawShadePanel(&painter, r, palette(), bevel == BevelKind::Lowered, bevelWidth_);
        r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    }
    if (const QString caption = this->caption(); !caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        Qt::Alignment a = alignment_;
        if (!(a & Qt::AlignVertical_Mask))
            a |= Qt::AlignVCenter;
        painter.drawText(r.adjusted(2, 0, -2, 0), int(a), caption);
    }
}
