#include "support/layout_check.h"

#include "forms/bevel.h"
#include "forms/control_base.h"
#include "forms/form.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>

namespace {

// Room a push button's frame takes beside its caption.
constexpr int buttonFrame = 6;
// Room a panel's or a grid cell's text is drawn in from the edges.
constexpr int textInset = 4;
// A group box's title starts this far in and needs as much after it.
constexpr int groupTitleInset = 8;

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

QString formName(const QWidget* form)
{
    const auto* f = dynamic_cast<const Form*>(form);
    return f ? f->className() : nameOf(form);
}

// The caption as it is drawn: "&" marks the mnemonic, "&&" stands for "&".
QString drawnText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int advance(const QWidget* widget, const QString& text)
{
    return widget->fontMetrics().horizontalAdvance(drawnText(text));
}

// Hidden by the window's own code (not merely not shown yet).
bool hiddenByItsWindow(const QWidget* widget)
{
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool sizesItself(const Label* label)
{
    return label->autoSize() && label->align() == Align::None && !label->wordWrap();
}

// Where the control stands once shown: a label that sizes itself to its caption takes
// that size when its page first shows.
QRect placeOf(const QWidget* widget)
{
    if (const auto* label = dynamic_cast<const Label*>(widget); label && sizesItself(label))
        return QRect(label->pos(), label->sizeHint());
    return widget->geometry();
}

// A page of a notebook or page control: it clips what it holds at its edges, named
// component or not.
bool isPage(const QWidget* widget)
{
    return widget && qobject_cast<const QStackedWidget*>(widget->parentWidget());
}

// Inside a scrolled area, or a clipping frame the window moves it in (a container of
// its own making, not a component), a control may stand beyond what shows at a time.
bool insideScrolledArea(const QWidget* widget, const QWidget* form)
{
    const QWidget* parent = widget->parentWidget();
    if (parent != form && !isNamedComponent(parent) && !qobject_cast<const QStackedWidget*>(parent)
        && !isPage(parent))
        return true;
    for (const QWidget* w = parent; w && w != form; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    return false;
}

// The width the caption needs, or 0 when the control sizes itself or has no caption.
int captionNeeds(const QWidget* widget, QString* caption)
{
    if (const auto* label = dynamic_cast<const Label*>(widget)) {
        if (sizesItself(label) || label->wordWrap())
            return 0;
        *caption = label->text();
        return advance(widget, *caption) + label->margin() * 2;
    }
    if (const auto* panel = dynamic_cast<const Panel*>(widget)) {
        *caption = panel->caption();
        const QMargins m = panel->contentsMargins();
        return caption->isEmpty() ? 0 : advance(widget, *caption) + textInset + m.left() + m.right();
    }
    if (const auto* group = dynamic_cast<const GroupBox*>(widget)) {
        *caption = group->title();
        return caption->isEmpty() ? 0 : advance(widget, *caption) + 2 * groupTitleInset;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        *caption = button->text();
        if (caption->isEmpty())
            return 0;
        // Check boxes, radio buttons and tool buttons draw their picture beside the
        // caption; their size hint is exactly what both take.
        if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget)
            || qobject_cast<const QToolButton*>(widget))
            return button->sizeHint().width();
        return advance(widget, *caption) + buttonFrame;
    }
    return 0;
}

// A control the window shows only over a cell of a grid, to edit that cell: it stands
// inside the grid by design.
bool editsCellOf(const QWidget* editor, const QWidget* grid, const QList<QWidget*>& hiddenUntilNeeded)
{
    const bool hidden = std::any_of(hiddenUntilNeeded.cbegin(), hiddenUntilNeeded.cend(),
                                    [editor](const QWidget* control) { return control == editor; });
    return hidden && dynamic_cast<const StringGrid*>(grid) && placeOf(grid).contains(placeOf(editor));
}

void check(QWidget* container, const QWidget* form, const QString& where, QStringList& faults);

// Each page of a notebook or page control as the user opens it: laid out at the size of
// the pages and shown, its labels sized to their captions.
void checkPages(QStackedWidget* stack, const QWidget* form, const QString& where, QStringList& faults)
{
    const QSignalBlocker quiet(stack);
    const int shownPage = stack->currentIndex();
    for (int i = 0; i < stack->count(); ++i) {
        stack->setCurrentIndex(i);
        check(stack->widget(i), form, where, faults);
    }
    stack->setCurrentIndex(shownPage);
}

void check(QWidget* container, const QWidget* form, const QString& where, QStringList& faults)
{
    if (auto* stack = qobject_cast<QStackedWidget*>(container)) {
        checkPages(stack, form, where, faults);
        return;
    }
    // A control the window hides until some setting or mode shows it is measured where it
    // stands once shown: shown for the look, so aligned ones take their places, and
    // hidden again after. One the user is never shown is left out.
    QList<QWidget*> unveiled;
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && isNamedComponent(widget) && hiddenByItsWindow(widget)
            && !keptHidden(widget)) {
            widget->show();
            unveiled.append(widget);
        }
    }
    QList<const QWidget*> shown;
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Still hidden: a part of a Qt widget, or a control the user is never shown.
        if (!widget || widget->isWindow() || dynamic_cast<const Form*>(widget) || hiddenByItsWindow(widget)
            || qobject_cast<const QMenuBar*>(widget))
            continue;
        if (isNamedComponent(widget)) {
            shown.append(widget);
            QString caption;
            const int needs = captionNeeds(widget, &caption);
            if (needs > widget->width())
                faults << QStringLiteral("%1: %2 cuts its caption \"%3\": %4 pixels wide, needs %5")
                              .arg(where, nameOf(widget), caption)
                              .arg(widget->width())
                              .arg(needs);
        }
        check(widget, form, where, faults);
    }

    // A group box's controls stand in the whole box, as in the layouts: its caption sits
    // in the top edge above them.
    const QRect client = qobject_cast<const QGroupBox*>(container) ? container->rect() : container->contentsRect();
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget* a = shown[i];
        const QRect place = placeOf(a);
        if (!insideScrolledArea(a, form) && !place.isEmpty() && !client.contains(place))
            faults << QStringLiteral("%1: %2 at (%3, %4, %5 x %6) reaches out of %7 (%8 x %9)")
                          .arg(where, nameOf(a))
                          .arg(place.x())
                          .arg(place.y())
                          .arg(place.width())
                          .arg(place.height())
                          .arg(nameOf(container))
                          .arg(client.width())
                          .arg(client.height());
        // A bevel is a frame drawn around other controls.
        if (dynamic_cast<const Bevel*>(a))
            continue;
        for (int j = i + 1; j < shown.size(); ++j) {
            const QWidget* b = shown[j];
            if (dynamic_cast<const Bevel*>(b) || shownInAlternation(a, b) || editsCellOf(a, b, unveiled)
                || editsCellOf(b, a, unveiled))
                continue;
            const QRect overlap = place.intersected(placeOf(b));
            if (!overlap.isEmpty())
                faults << QStringLiteral("%1: %2 and %3 overlap by %4 x %5 pixels")
                              .arg(where, nameOf(a), nameOf(b))
                              .arg(overlap.width())
                              .arg(overlap.height());
        }
    }
    for (QWidget* widget : unveiled)
        widget->hide();
}

} // namespace

QStringList layoutFaults(QWidget* form)
{
    // Pages and labels take their sizes when they show.
    const bool wasHidden = form->isHidden();
    if (wasHidden)
        form->show();
    QStringList faults;
    check(form, form, formName(form), faults);
    if (wasHidden)
        form->hide();
    return faults;
}

QStringList gridTextFaults(const StringGrid& grid, const QString& where, const QList<int>& columns)
{
    QStringList faults;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int col : columns) {
            const QString text = grid.cells(col, row);
            const int needs = grid.fontMetrics().horizontalAdvance(text) + textInset;
            if (!text.isEmpty() && needs > grid.colWidths(col))
                faults << QStringLiteral("%1: %2 cuts \"%3\" in cell (%4, %5): column %6 pixels wide, needs %7")
                              .arg(where, grid.objectName(), text)
                              .arg(col)
                              .arg(row)
                              .arg(grid.colWidths(col))
                              .arg(needs);
        }
    }
    return faults;
}
