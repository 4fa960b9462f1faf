#pragma once

#include "forms/form.h"

#include <QPointer>

class Button;
class Edit;
class Label;

// The shared "Change setpoint value" dialog: a setpoint window opens it for itself, and
// OK hands the typed text to that window's Edit1 and its send handler, as its class's
// registry row says.
class TSetpointWindow : public Form {
public:
    TSetpointWindow();

    Label* Label1;    // "Selected setpoint"
    Label* Label28;   // caption of the window served
    Edit* Edit3;      // the setpoint text
    Button* Button1;  // OK
    Button* Button2;  // Cancel

    void Button1Click(QObject* sender = nullptr);
    void Button2Click(QObject* sender = nullptr);

    // Makes the dialog serve `window` with the setpoint text shown, selected in the entry
    // box that has the keyboard: OK (or Enter there) acts on that window alone, however
    // other windows are captioned. A text that is no number is refused in the dialog.
    void serve(Form* window, const QString& setpointText);
    // serve, then shows the dialog modally.
    ModalResult openFor(Form* window, const QString& setpointText);

    Form* servedWindow() const { return served_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The keyboard in the entry box, its text selected to be typed over.
    void focusEntry();
    // Makes the shown dialog the active window, which its entry box needs for the keyboard.
    void takeKeyboard();
    // After a refusal: the refused text selected in the entry box, which has the keyboard.
    void backToEntry();
    // Tells the user the text is no number, naming the instrument it was typed for.
    void refuseAsNoNumber(const Form* window) const;
    // Whether the window's model takes the value; shows the refusal when it does not.
    bool modelRangeAccepts(Form* window, const QString& text) const;
    // Whether the window's setpoint command can carry the value; shows the window's
    // reason when it cannot.
    bool carriedBy(const Form* window, const QString& text) const;

    QPointer<Form> served_;
    // Served anew and not yet active: the selection is made again when it becomes active.
    bool selectWhenActive_ = false;
};

// Created hidden at program start; lives until the end.
extern TSetpointWindow* SetpointWindow;
