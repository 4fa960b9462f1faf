#pragma once

#include <QColor>
#include <QString>
#include <Qt>
#include <functional>
#include <initializer_list>

class QObject;
class QWidget;
class PopupMenu;

// Alignment: a container places its aligned children along its client
// edges (top, bottom, left, right, in that order of kinds, each kind in creation
// order) and gives the rest to the Client child; unaligned children keep their bounds.
enum class Align { None, Top, Bottom, Left, Right, Client };

// What every visual component shares: name, tag, hint, alignment, bounds, colours and
// the common events. Components are Control<QtWidget> (control.h), which derive from
// this and from the Qt widget they are.
//
// Event signatures (std::function members, empty = no handler):
//   onClick, onDblClick, onEnter, onExit, onResize : void()
//   onMouseDown, onMouseUp : void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
//   onMouseMove            : void(Qt::KeyboardModifiers shift, int x, int y)
//   onKeyDown              : void(int& key, Qt::KeyboardModifiers shift)   key = Qt::Key; set 0 to discard
//   onKeyPress             : void(QChar& key)                              set QChar() to discard
// Mouse coordinates are client coordinates (for grids, memos and trees: of the viewport).
// Base widget behaviour runs first, then the handler (a grid has moved its current cell
// before onMouseDown runs).
class ControlBase {
public:
    explicit ControlBase(QWidget* self);
    virtual ~ControlBase();
    ControlBase(const ControlBase&) = delete;
    ControlBase& operator=(const ControlBase&) = delete;

    QString name() const;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    // Shows the hint as the tool tip; off by default.
    void setShowHint(bool show);

    Align align() const { return align_; }
    void setAlign(Align align);

    // Bounds relative to the parent's client area (a form: to the frame's MDI client area).
    virtual int left() const;
    virtual int top() const;
    virtual void setLeft(int left);
    virtual void setTop(int top);
    virtual void setWidth(int width);
    virtual void setHeight(int height);
    virtual void setBounds(int left, int top, int width, int height);

    // The component's own Visible and Enabled flags, whatever its parents are.
    virtual bool visible() const;
    bool enabled() const;

    // Background colour; by default the widget's palette colour.
    QColor color() const;
    void setColor(const QColor& color);
    QColor fontColor() const;
    void setFontColor(const QColor& color);

    // Right-click shows this menu (after its onPopup).
    PopupMenu* popupMenu() const { return popupMenu_; }
    void setPopupMenu(PopupMenu* menu) { popupMenu_ = menu; }

    // Starts a drag carrying text (what a drop target's onDragOver/onDragDrop receive).
    void beginDrag(const QString& text);

    QWidget* asWidget() const { return self_; }
    // Order of creation; aligned children are laid out in this order.
    quint64 creationNumber() const { return creationNumber_; }

    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void()> onEnter;
    std::function<void()> onExit;
    std::function<void()> onResize;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> onMouseDown;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> onMouseUp;
    std::function<void(Qt::KeyboardModifiers, int, int)> onMouseMove;
    std::function<void(int&, Qt::KeyboardModifiers)> onKeyDown;
    std::function<void(QChar&)> onKeyPress;

protected:
    // Re-lays out the parent when this control is aligned.
    void alignmentChanged();
    // Set by components whose click comes from the Qt widget itself (buttons), so the
    // mouse release does not produce a second onClick.
    bool nativeClick_ = false;
    bool mousePressedInside_ = false;

private:
    QWidget* self_;
    int tag_ = 0;
    QString hint_;
    bool showHint_ = false;
    Align align_ = Align::None;
    PopupMenu* popupMenu_ = nullptr;
    quint64 creationNumber_;
};

// Lays out the aligned children of container (recursively into children whose size changed).
void alignChildren(QWidget* container);

// Names a component (objectName) and marks it so forms can list it.
void nameComponent(QObject* component, const QString& name);
bool isNamedComponent(const QObject* object);

// Hides a control the user is never shown: it only carries a value or a handler for
// the window's code and for other windows. A layout leaves it out.
void keepHidden(QWidget* control);
bool keptHidden(const QWidget* control);

// Shows one of a set of controls standing in the same place (or none, when shown is
// null) and hides the others: a layout takes them as never shown together.
void showOneOf(std::initializer_list<QWidget*> alternatives, QWidget* shown);
bool shownInAlternation(const QWidget* a, const QWidget* b);
