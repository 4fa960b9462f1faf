#pragma once

#include "forms/control_base.h"
#include "forms/popup_menu.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <type_traits>

// A component: the Qt widget W plus the shared properties and events of ControlBase.
// Constructed as new Label(parent, "Label196").
template <class W>
class Control : public W, public ControlBase {
public:
    Control(QWidget* parent, const QString& name)
        : W(parent), ControlBase(this)
    {
        nameComponent(this, name);
        this->setMouseTracking(true);
        if constexpr (std::is_base_of_v<QAbstractScrollArea, W>)
            this->viewport()->setMouseTracking(true);
    }

    void setVisible(bool visible) override
    {
        const bool changed = visible != this->visible();
        W::setVisible(visible);
        if (changed)
            alignmentChanged();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        W::resizeEvent(event);
        alignChildren(this);
        QPointer<QWidget> alive(this);
        if (onResize)
            onResize();
        if (alive)
            alignmentChanged();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        QPointer<QWidget> alive(this);
        W::mousePressEvent(event);
        if (!alive)
            return;
        mousePressedInside_ = event->button() == Qt::LeftButton;
        if (onMouseDown)
            onMouseDown(event->button(), event->modifiers(), event->position().toPoint().x(),
                        event->position().toPoint().y());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QPointer<QWidget> alive(this);
        W::mouseReleaseEvent(event);
        if (!alive)
            return;
        const bool click = mousePressedInside_ && event->button() == Qt::LeftButton
                           && clickArea()->rect().contains(event->position().toPoint());
        mousePressedInside_ = false;
        if (onMouseUp)
            onMouseUp(event->button(), event->modifiers(), event->position().toPoint().x(),
                      event->position().toPoint().y());
        if (alive && click && !nativeClick_ && onClick)
            onClick();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        QPointer<QWidget> alive(this);
        W::mouseMoveEvent(event);
        if (alive && onMouseMove)
            onMouseMove(event->modifiers(), event->position().toPoint().x(),
                        event->position().toPoint().y());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QPointer<QWidget> alive(this);
        W::mouseDoubleClickEvent(event);
        if (alive && onDblClick)
            onDblClick();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!filterKey(event))
            W::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        W::focusInEvent(event);
        if (onEnter)
            onEnter();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        W::focusOutEvent(event);
        if (onExit)
            onExit();
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (popupMenu()) {
            popupMenu()->popupAt(event->globalPos());
            return;
        }
        W::contextMenuEvent(event);
    }

    // Runs onKeyDown and onKeyPress; true when the key was discarded. A key the
    // handler changed is passed on as the new character.
    bool filterKey(QKeyEvent* event)
    {
        if (onKeyDown) {
            int key = event->key();
            onKeyDown(key, event->modifiers());
            if (key == 0)
                return true;
        }
        if (onKeyPress && !event->text().isEmpty()) {
            const QChar original = event->text().at(0);
            QChar key = original;
            onKeyPress(key);
            if (key.isNull())
                return true;
            if (key != original) {
                QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(key));
                W::keyPressEvent(&changed);
                return true;
            }
        }
        return false;
    }

private:
    QWidget* clickArea()
    {
        if constexpr (std::is_base_of_v<QAbstractScrollArea, W>)
            return this->viewport();
        else
            return this;
    }
};
