#include "interface/setpoint_window.h"

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "interface/device_registry.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/setpoint_receiver.h"
#include "services/text_tables.h"
#include "services/typed_setpoint_listener.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TSetpointWindow* SetpointWindow = nullptr;

namespace {

// The range of each model the window can report; anything else (no model yet) takes 0 only.
struct ModelRange {
    const char* model;
    double lowest;
    double highest;
};
constexpr ModelRange ModelRanges[] = {
    {"155", -40, 155},
    {"350", 33, 350},
    {"660", 33, 660},
};

const SetpointDialogRow* setpointRowOf(const Form* window)
{
    if (window == nullptr)
        return nullptr;
    const WindowClassEntry* entry = deviceRegistry().windowClass(window->className());
    return entry != nullptr && entry->setpointDialog ? &*entry->setpointDialog : nullptr;
}

QString labelText(const Form* window, const char* name)
{
    const Label* label = window->component<Label>(QString::fromLatin1(name));
    return label != nullptr ? label->caption() : QString();
}

} // namespace

TSetpointWindow::TSetpointWindow()
    : Form(QStringLiteral("TSetpointWindow"), FormStyle::Normal)
{
    setCaption(QStringLiteral("Change setpoint value"));
    setFixedSize(226, 155);

    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->setCaption(QStringLiteral("Selected setpoint"));
    Label1->setBounds(16, 12, 193, 16);
    Label28 = new Label(this, QStringLiteral("Label28"));
    Label28->setBounds(16, 36, 193, 16);
    Edit3 = new Edit(this, QStringLiteral("Edit3"));
    Edit3->setText(QStringLiteral("25.0"));
    Edit3->setBounds(16, 64, 193, 24);
    Edit3->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            Button1Click(Edit3);
        }
    };
    Button1 = new Button(this, QStringLiteral("Button1"));
    Button1->setCaption(QStringLiteral("OK"));
    Button1->setBounds(24, 112, 75, 25);
    Button1->onClick = [this] { Button1Click(); };
    Button2 = new Button(this, QStringLiteral("Button2"));
    Button2->setCaption(QStringLiteral("Cancel"));
    Button2->setBounds(128, 112, 75, 25);
    Button2->onClick = [this] { Button2Click(); };
    // Escape is Cancel, as in every dialog: the keys that reach the form are the ones its
    // entry box and buttons leave.
    onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            Button2Click();
        }
    };
}

void TSetpointWindow::serve(Form* window, const QString& setpointText)
{
    served_ = window;
    Label28->setCaption(window != nullptr ? window->caption() : QString());
    Edit3->setText(setpointText);
    focusEntry();
    selectWhenActive_ = !isActiveWindow();
}

void TSetpointWindow::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    takeKeyboard();
    // Once the system has the window on the screen: a desktop without a window manager
    // gives a window just shown no keyboard.
    QTimer::singleShot(0, this, [this] { takeKeyboard(); });
}

void TSetpointWindow::takeKeyboard()
{
    if (!isVisible() || isActiveWindow())
        return;
    // Shown again, the dialog is often still the system's focus window: Qt then never
    // makes it the active window again and no widget gets the keyboard.
    if (windowHandle() != nullptr && QGuiApplication::focusWindow() == windowHandle()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
        return;
    }
    activateWindow();
}

void TSetpointWindow::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
    // Between the showing and the activation the entry box may lose its selection (it
    // does after a use that ended with Enter), so it is made once more when the window
    // takes the keyboard.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && selectWhenActive_) {
        selectWhenActive_ = false;
        focusEntry();
    }
}

void TSetpointWindow::focusEntry()
{
    // The one dialog is reused: without this the keyboard stays where the last use left
    // it (on OK, or nowhere), and what the user types next is lost.
    Edit3->selectAll();
    Edit3->setFocus(Qt::OtherFocusReason);
}

void TSetpointWindow::backToEntry()
{
    focusEntry();
    // The box that told why has closed: a desktop without a window manager gives the
    // keyboard back to no window, and what the user types next would be lost.
    takeKeyboard();
    QTimer::singleShot(0, this, [this] { takeKeyboard(); });
}

ModalResult TSetpointWindow::openFor(Form* window, const QString& setpointText)
{
    serve(window, setpointText);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return showModal();
}

void TSetpointWindow::refuseAsNoNumber(const Form* window) const
{
    QString text = MessageTexts[27].current;
    if (window != nullptr)
        text += QLatin1Char('\n') + window->caption();
    dialogs().information(text);
}

bool TSetpointWindow::modelRangeAccepts(Form* window, const QString& text) const
{
    double value = 0;
    if (!parseNumber(text, value)) {
        refuseAsNoNumber(window);
        return false;
    }
    const QString model = labelText(window, "Label198");
    double lowest = 0;
    double highest = 0;
    QString rangeText;
    for (const ModelRange& range : ModelRanges) {
        if (model == QLatin1String(range.model)) {
            lowest = range.lowest;
            highest = range.highest;
            rangeText = labelText(window, "Label200");
        }
    }
    if (value < lowest || value > highest) {
        dialogs().information(QStringLiteral(" Please select a temperature in the range ") + rangeText);
        return false;
    }
    return true;
}

bool TSetpointWindow::carriedBy(const Form* window, const QString& text) const
{
    const auto* receiver = dynamic_cast<const SetpointReceiver*>(window);
    const std::optional<QString> refusal = receiver != nullptr ? receiver->setpointRefusal(text) : std::nullopt;
    if (refusal)
        dialogs().information(*refusal);
    return !refusal;
}

void TSetpointWindow::Button1Click(QObject*)
{
    QPointer<Form> window = served_;
    // The windows check the text again as they send it, with the same rule, and the
    // dialog asks the window whether its command can carry the value: what the dialog
    // takes is never refused once it has closed. A refused value keeps the dialog open
    // for the user to correct; an empty text would leave a bath without the setpoint it
    // is sent at every cycle.
    const std::optional<QString> number = setpointNumberText(Edit3->text());
    if (!number) {
        refuseAsNoNumber(window);
        backToEntry();
        return;
    }
    const QString& text = *number;
    if (const SetpointDialogRow* row = setpointRowOf(window)) {
        if (row->checksModelRange && !modelRangeAccepts(window, text)) {
            backToEntry();
            return;
        }
        if (!carriedBy(window, text)) {
            backToEntry();
            return;
        }
        if (Edit* edit = window->component<Edit>(QStringLiteral("Edit1")))
            edit->setText(text);
        if (row->send)
            row->send(window);
        else if (auto* receiver = dynamic_cast<SetpointReceiver*>(window.data()))
            receiver->Button8Click(this);
    }
    // The datalogger decides whether the value becomes the test's setpoint: only its own
    // setpoint window may change what it pushes, so a value typed for one instrument
    // never reaches another.
    double value = 0;
    TypedSetpointListener* listener = typedSetpointListener();
    if (listener != nullptr && parseNumber(text, value))
        listener->setpointTyped(window, value);
    setModalResult(ModalResult::Ok);
    close();
}

void TSetpointWindow::Button2Click(QObject*)
{
    setModalResult(ModalResult::Cancel);
    close();
}
