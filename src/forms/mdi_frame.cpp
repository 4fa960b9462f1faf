#include "forms/mdi_frame.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace {

MdiFrame* theFrame = nullptr;
// The front child is being put back on top.
bool restoring = false;

// The MDI client area, laid out like any aligned component.
class MdiClient : public Control<QMdiArea> {
public:
    explicit MdiClient(QWidget* parent) : Control<QMdiArea>(parent, QString())
    {
        setProperty("formsComponent", false);
        setAlign(Align::Client);
    }
};

} // namespace

MdiFrame* mdiFrame() { return theFrame; }

MdiFrame::MdiFrame(const QString& className)
    : Form(className, FormStyle::Normal), mdiArea_(new MdiClient(this))
{
    theFrame = this;
    qApp->installEventFilter(this);

}

MdiFrame::~MdiFrame()
{
    qApp->removeEventFilter(this);
    // Children unregister themselves while being deleted.
    while (!children_.isEmpty())
        delete children_.first();
    // A form already freed (out of the list, its deletion still queued) goes with the
    // MDI area after this destructor: it must not call back into a frame that is gone.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (auto* form = dynamic_cast<Form*>(sub->widget()))
            form->frame_ = nullptr;
    if (theFrame == this)
        theFrame = nullptr;
}

Form* MdiFrame::findChildByCaption(const QString& caption) const
{
    for (Form* child : children_)
        if (child->caption() == caption)
            return child;
    return nullptr;
}

QList<Form*> MdiFrame::childrenOfClass(const QString& className) const
{
    QList<Form*> found;
    for (Form* child : children_)
        if (child->className() == className)
            found.append(child);
    return found;
}

void MdiFrame::addChild(Form* child)
{
    children_.removeAll(child);
    children_.prepend(child);
}

void MdiFrame::removeChild(Form* child) { children_.removeAll(child); }

void MdiFrame::moveToFront(Form* child)
{
    if (!children_.contains(child) || children_.first() == child)
        return;
    children_.removeAll(child);
    children_.prepend(child);
}

void MdiFrame::moveToBack(Form* child)
{
    if (!children_.contains(child))
        return;
    children_.removeAll(child);
    children_.append(child);
}

void MdiFrame::restoreFront(QMdiSubWindow* activated)
{
    const QList<QMdiSubWindow*> bottomToTop = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (Form* child : children_) {
        if (!child->visible() || !child->subWindow())
            continue;
        if (child->subWindow() != activated && (bottomToTop.isEmpty() || bottomToTop.last() != child->subWindow()))
            child->subWindow()->raise();
        return;
    }
}

bool MdiFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The area raises a child of its own accord when it activates it: when the frame
    // becomes active (which the window system reports whenever it gets round to it,
    // before or after the start has ordered the children) it activates the child it
    // activated last, which then lay over the child the list has in front. The list's
    // front child is put back on top at once.
    if (event->type() == QEvent::ZOrderChange && !restoring) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && sub->mdiArea() == mdiArea_) {
            restoring = true;
            restoreFront(nullptr);
            restoring = false;
        }
    }
    // A user's press inside a child activates it; Qt's own activation signals are
    // not relied on, so the order is the same on every platform.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            auto* sub = qobject_cast<QMdiSubWindow*>(w);
            if (!sub)
                continue;
            if (sub->mdiArea() == mdiArea_)
                if (auto* child = dynamic_cast<Form*>(sub->widget()); child && children_.contains(child)
                    && children_.first() != child)
                    child->bringToFront();
            break;
        }
    }
    return Form::eventFilter(watched, event);
}
