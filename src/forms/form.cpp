#include "forms/form.h"

#include "forms/main_menu.h"
#include "forms/mdi_frame.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSet>

// The subwindow of an MDI child form: its close button closes the form the way
// Form::close does, running the form's close handlers.
class FormSubWindow : public QMdiSubWindow {
public:
    explicit FormSubWindow(Form* form) : form_(form) {}
    ~FormSubWindow() override
    {
        if (form_)
            form_->subWindow_ = nullptr;
    }

    Form* form_;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (form_)
            form_->close();
    }
};

namespace {

// The forms that exist, from the start of Form's constructor to the start of its
// destructor: while a dynamic_cast to Form would find one. Never destroyed, so a form
// that outlives the program's statics still leaves it.
QSet<const QWidget*>& liveForms()
{
    static auto* forms = new QSet<const QWidget*>;
    return *forms;
}

void collectComponents(const QObject* parent, QList<QObject*>& found)
{
    for (QObject* child : parent->children()) {
        if (dynamic_cast<Form*>(child))
            continue;
        if (isNamedComponent(child))
            found.append(child);
        collectComponents(child, found);
    }
}

} // namespace

Form::Form(const QString& className, FormStyle style)
    : Control<QWidget>(nullptr, className), className_(className), style_(style)
{
    liveForms().insert(this);
    // Read by code that addresses windows by class without knowing Form.
    setProperty("kelmarClassName", className);
    MdiFrame* frame = style == FormStyle::MdiChild ? mdiFrame() : nullptr;
    if (!frame)
        return;
    frame_ = frame;
    auto* sub = new FormSubWindow(this);
    subWindow_ = sub;
    sub->setWidget(this);
    frame->mdiArea()->addSubWindow(sub);
    sub->hide();
    frame->addChild(this);
}

Form::~Form()
{
    liveForms().remove(this);
    if (frame_)
        frame_->removeChild(this);
    if (subWindow_) {
        auto* sub = static_cast<FormSubWindow*>(subWindow_);
        sub->form_ = nullptr;
        subWindow_ = nullptr;
        sub->setWidget(nullptr);
        delete sub;
    }
}

bool Form::isForm(const QWidget* widget)
{
    return liveForms().contains(widget);
}

int Form::left() const { return subWindow_ ? subWindow_->x() : x(); }
int Form::top() const { return subWindow_ ? subWindow_->y() : y(); }
int Form::width() const { return subWindow_ ? subWindow_->width() : QWidget::width(); }
int Form::height() const { return subWindow_ ? subWindow_->height() : QWidget::height(); }

void Form::setLeft(int left) { setBounds(left, top(), width(), height()); }
void Form::setTop(int top) { setBounds(left(), top, width(), height()); }
void Form::setWidth(int width) { setBounds(left(), top(), width, height()); }
void Form::setHeight(int height) { setBounds(left(), top(), width(), height); }

void Form::setBounds(int left, int top, int width, int height)
{
    const QSize oldSize = size();
    width = std::max(0, width);
    height = std::max(0, height);
    if (subWindow_) {
        subWindow_->setGeometry(left, top, width, height);
        // The subwindow's layout would resize the form only when shown.
        QWidget::setGeometry(subWindow_->contentsRect());
    } else {
        move(left, top);
        resize(width, height);
    }
    if (size() != oldSize) {
        placeMainMenu();
        alignChildren(this);
    }
}

void Form::setBorderless(bool borderless)
{
    borderless_ = borderless;
    if (subWindow_) {
        subWindow_->setWindowFlags(borderless ? Qt::FramelessWindowHint : Qt::WindowFlags());
        QWidget::setGeometry(subWindow_->contentsRect());
        alignChildren(this);
    } else {
        setWindowFlag(Qt::FramelessWindowHint, borderless);
        if (shown_)
            QWidget::setVisible(true);
    }
}

void Form::setVisible(bool visible)
{
    const bool wasShown = shown_;
    shown_ = visible;
    if (visible && !wasShown && onShow) {
        QPointer<Form> alive(this);
        onShow();
        if (!alive || !shown_)
            return;
    }
    // QWidget::show() of the subwindow reaches this override, not QWidget's own, so the
    // form's widget must be shown here too or its components never become visible.
    QWidget::setVisible(visible);
    if (subWindow_)
        subWindow_->setVisible(visible);
}

void Form::show()
{
    const bool wasShown = shown_;
    setVisible(true);
    // A window shown anew is already on top of the other windows.
    if (subWindow_ || wasShown)
        bringToFront();
}

void Form::close()
{
    if (closing_)
        return;
    QPointer<Form> alive(this);
    closing_ = true;
    bool canClose = true;
    if (onCloseQuery)
        onCloseQuery(canClose);
    CloseAction action = CloseAction::Hide;
    if (alive && canClose && onClose)
        onClose(action);
    if (!alive)
        return;
    closing_ = false;
    if (!canClose || action == CloseAction::None)
        return;
    if (modalLoop_) {
        if (modalResult_ == ModalResult::None)
            modalResult_ = ModalResult::Cancel;
        modalLoop_->quit();
    }
    hide();
    if (action == CloseAction::Free) {
        if (frame_)
            frame_->removeChild(this);
        deleteLater();
    }
}

void Form::bringToFront()
{
    if (frame_)
        frame_->moveToFront(this);
    if (subWindow_) {
        subWindow_->raise();
        if (!subWindow_->isHidden())
            subWindow_->mdiArea()->setActiveSubWindow(subWindow_);
    } else {
        raise();
        if (isVisible())
            activateWindow();
    }
}

void Form::sendToBack()
{
    if (frame_)
        frame_->moveToBack(this);
    if (subWindow_)
        subWindow_->lower();
    else
        lower();
}

ModalResult Form::showModal()
{
    modalResult_ = ModalResult::None;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    modalLoop_ = &loop;
    QPointer<Form> alive(this);
    ModalResult result = ModalResult::Cancel;
    while (alive && modalResult_ == ModalResult::None && shown_)
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return result;
    result = modalResult_;
    modalLoop_ = nullptr;
    // Hidden while still modal: only then does the system unblock the windows the form
    // held. Made non-modal while shown, it would leave the frame deaf to the mouse.
    hide();
    setWindowModality(Qt::NonModal);
    return result;
}

void Form::setModalResult(ModalResult result)
{
    modalResult_ = result;
    if (modalLoop_ && result != ModalResult::None)
        modalLoop_->quit();
}

QList<QObject*> Form::components() const
{
    QList<QObject*> found;
    collectComponents(this, found);
    return found;
}

QObject* Form::component(const QString& name) const
{
    for (QObject* c : components())
        if (c->objectName() == name)
            return c;
    return nullptr;
}

void Form::setMainMenu(MainMenu* menu)
{
    mainMenu_ = menu;
    setContentsMargins(0, menu ? menu->sizeHint().height() : 0, 0, 0);
    placeMainMenu();
    alignChildren(this);
}

void Form::placeMainMenu()
{
    if (mainMenu_)
        mainMenu_->setGeometry(0, 0, QWidget::width(), contentsMargins().top());
}

void Form::resizeEvent(QResizeEvent* event)
{
    placeMainMenu();
    Control<QWidget>::resizeEvent(event);
}

void Form::closeEvent(QCloseEvent* event)
{
    event->ignore();
    close();
}

void Form::paintEvent(QPaintEvent* event)
{
    Control<QWidget>::paintEvent(event);
    if (onPaint) {
        QPainter painter(this);
        onPaint(painter);
    }
}
