#include "forms/control_base.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QGroupBox>
#include <QMimeData>
#include <QPalette>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

const char* const componentMark = "formsComponent";
const char* const keptHiddenMark = "formsKeptHidden";
// The set a control is shown in alternation with, named by its first member.
const char* const alternationMark = "formsAlternation";
quint64 nextCreationNumber = 0;
// Containers being laid out now: the geometry they give their children must not
// bounce back into another layout of themselves.
QSet<const QWidget*> containersInLayout;

QRect clientRectOf(QWidget* container)
{
    QRect rect = container->contentsRect();
    if (qobject_cast<QGroupBox*>(container))
        rect.setTop(rect.top() + container->fontMetrics().height());
    return rect;
}

} // namespace

ControlBase::ControlBase(QWidget* self) : self_(self), creationNumber_(++nextCreationNumber) {}

ControlBase::~ControlBase() = default;

QString ControlBase::name() const { return self_->objectName(); }

void ControlBase::setHint(const QString& hint)
{
    hint_ = hint;
    if (showHint_)
        self_->setToolTip(hint);
}

void ControlBase::setShowHint(bool show)
{
    showHint_ = show;
    self_->setToolTip(show ? hint_ : QString());
}

void ControlBase::setAlign(Align align)
{
    if (align_ == align)
        return;
    align_ = align;
    if (self_->parentWidget())
        alignChildren(self_->parentWidget());
}

void ControlBase::alignmentChanged()
{
    if (align_ != Align::None && self_->parentWidget()
        && !containersInLayout.contains(self_->parentWidget()))
        alignChildren(self_->parentWidget());
}

int ControlBase::left() const { return self_->x(); }
int ControlBase::top() const { return self_->y(); }
void ControlBase::setLeft(int left) { setBounds(left, top(), self_->width(), self_->height()); }
void ControlBase::setTop(int top) { setBounds(left(), top, self_->width(), self_->height()); }
void ControlBase::setWidth(int width) { setBounds(left(), top(), width, self_->height()); }
void ControlBase::setHeight(int height) { setBounds(left(), top(), self_->width(), height); }

void ControlBase::setBounds(int left, int top, int width, int height)
{
    const QSize oldSize = self_->size();
    self_->setGeometry(left, top, std::max(0, width), std::max(0, height));
    // A hidden widget gets its resize event only when shown; lay out now so code
    // that reads the bounds of aligned children sees them at once.
    if (self_->size() != oldSize)
        alignChildren(self_);
    alignmentChanged();
}

bool ControlBase::visible() const
{
    if (self_->isWindow())
        return self_->isVisible();
    return !self_->isHidden() || !self_->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool ControlBase::enabled() const { return !self_->testAttribute(Qt::WA_ForceDisabled); }

QColor ControlBase::color() const
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(self_); area && area->viewport())
        return self_->palette().color(area->viewport()->backgroundRole());
    return self_->palette().color(self_->backgroundRole());
}

void ControlBase::setColor(const QColor& color)
{
    QPalette palette = self_->palette();
    palette.setColor(self_->backgroundRole(), color);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(self_); area && area->viewport())
        palette.setColor(area->viewport()->backgroundRole(), color);
    self_->setPalette(palette);
    self_->setAutoFillBackground(true);
}

QColor ControlBase::fontColor() const { return self_->palette().color(self_->foregroundRole()); }

void ControlBase::setFontColor(const QColor& color)
{
    QPalette palette = self_->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    self_->setPalette(palette);
}

void ControlBase::beginDrag(const QString& text)
{
    auto* drag = new QDrag(self_);
    auto* data = new QMimeData;
    data->setText(text);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void alignChildren(QWidget* container)
{
    if (!container || containersInLayout.contains(container))
        return;
    std::vector<ControlBase*> aligned;
    for (QObject* child : container->children()) {
        auto* control = dynamic_cast<ControlBase*>(child);
        if (control && control->align() != Align::None && control->visible()
            && !control->asWidget()->isWindow())
            aligned.push_back(control);
    }
    if (aligned.empty())
        return;
    std::stable_sort(aligned.begin(), aligned.end(), [](ControlBase* a, ControlBase* b) {
        return a->creationNumber() < b->creationNumber();
    });

    containersInLayout.insert(container);
    QRect rest = clientRectOf(container);
    for (Align kind : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        for (ControlBase* control : aligned) {
            if (control->align() != kind)
                continue;
            QWidget* w = control->asWidget();
            QRect r;
            switch (kind) {
            case Align::Top:
                r = QRect(rest.left(), rest.top(), rest.width(), w->height());
                rest.setTop(rest.top() + w->height());
                break;
            case Align::Bottom:
                r = QRect(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
                rest.setBottom(rest.bottom() - w->height());
                break;
            case Align::Left:
                r = QRect(rest.left(), rest.top(), w->width(), rest.height());
                rest.setLeft(rest.left() + w->width());
                break;
            case Align::Right:
                r = QRect(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
                rest.setRight(rest.right() - w->width());
                break;
            case Align::Client:
                r = rest;
                break;
            case Align::None:
                break;
            }
            r.setWidth(std::max(0, r.width()));
            r.setHeight(std::max(0, r.height()));
            const QSize oldSize = w->size();
            w->setGeometry(r);
            if (w->size() != oldSize)
                alignChildren(w);
        }
    }
    containersInLayout.remove(container);
}

void nameComponent(QObject* component, const QString& name)
{
    component->setObjectName(name);
    component->setProperty(componentMark, true);
}

bool isNamedComponent(const QObject* object)
{
    return object->property(componentMark).toBool();
}

void keepHidden(QWidget* control)
{
    control->setVisible(false);
    control->setProperty(keptHiddenMark, true);
}

bool keptHidden(const QWidget* control)
{
    return control->property(keptHiddenMark).toBool();
}

void showOneOf(std::initializer_list<QWidget*> alternatives, QWidget* shown)
{
    if (alternatives.size() == 0)
        return;
    const auto set = QVariant::fromValue(reinterpret_cast<quintptr>(*alternatives.begin()));
    for (QWidget* control : alternatives) {
        control->setProperty(alternationMark, set);
        if (control != shown)
            control->setVisible(false);
    }
    if (shown)
        shown->setVisible(true);
}

bool shownInAlternation(const QWidget* a, const QWidget* b)
{
    const QVariant set = a->property(alternationMark);
    return set.isValid() && set == b->property(alternationMark);
}
