#pragma once

#include "forms/form.h"

#include <QList>

class QMdiArea;
class QMdiSubWindow;

// The frame window: a top-level Form whose MDI client area fills what its aligned
// panels leave. There is one frame at a time (mdiFrame()); MdiChild forms created
// while it exists become its children.
//
// The child list is in stacking order, front first: a new child, and a child brought
// to the front (bringToFront, show, or a mouse press inside it), becomes the first;
// sendToBack makes it the last; a freed (or closed with Free) child leaves the list.
// The screen follows the list: a child the MDI area activates on its own (as it does
// when the frame becomes active) does not come in front of the first child of the list.
class MdiFrame : public Form {
public:
    explicit MdiFrame(const QString& className);
    ~MdiFrame() override;

    QList<Form*> mdiChildren() const { return children_; }
    int mdiChildCount() const { return int(children_.size()); }
    Form* mdiChild(int index) const { return children_.value(index); }
    // The first child whose caption is exactly caption, or null.
    Form* findChildByCaption(const QString& caption) const;
    // The children of a class name, in list order.
    QList<Form*> childrenOfClass(const QString& className) const;

    QMdiArea* mdiArea() const { return mdiArea_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Form;
    void addChild(Form* child);
    void removeChild(Form* child);
    void moveToFront(Form* child);
    void moveToBack(Form* child);
    // Puts the first shown child of the list back on top, unless it is the one given.
    void restoreFront(QMdiSubWindow* activated);

    QMdiArea* mdiArea_;
    QList<Form*> children_;
};

MdiFrame* mdiFrame();
