#pragma once

#include "forms/form.h"

#include <QPointer>
#include <QStringList>
#include <optional>

class Button;
class ComboBox;
class Label;

// The shared "Select Channel Units" dialog: a reading window opens it for one of its
// channels, and OK hands the chosen unit code (0 Celsius, 1 Fahrenheit, 2 Kelvin,
// 3 probe output, -1 none) to that window as its class's registry row says.
class TSelectUnitsWindow : public Form {
public:
    TSelectUnitsWindow();

    Label* Label1;       // caption of the window served
    Label* Label2;       // channel name
    ComboBox* ComboBox1; // the units
    Button* Button1;     // OK
    Button* Button2;     // Cancel

    void Button1Click(QObject* sender = nullptr);
    void Button2Click(QObject* sender = nullptr);
    void ComboBox1KeyPress(QChar& key);

    // Makes the dialog serve `window` for the channel: OK and Cancel act on that window
    // alone, however other windows are captioned. choice: the unit to preselect; none
    // keeps the last choice. items: what the unit box offers while the window is served
    // (empty: the standard units).
    void serve(Form* window, const QString& channelName, std::optional<int> choice,
               const QStringList& items = {});
    // serve, then shows the dialog modally; the unit box gets its standard units and
    // their last choice back when it closes.
    ModalResult openFor(Form* window, const QString& channelName, std::optional<int> choice,
                        const QStringList& items = {});

    Form* servedWindow() const { return served_; }

    static QStringList standardUnits();
    // The unit a units cell names: "C", "F", "K", "P" tested in this order, the last
    // found winning; none when the text holds none of them.
    static std::optional<int> unitChoiceFor(const QString& unitsText);

private:
    void restoreStandardUnits();

    QPointer<Form> served_;
    int standardChoice_ = -1;   // the standard units' choice while other items are shown
};

// Created hidden at program start; lives until the end.
extern TSelectUnitsWindow* SelectUnitsWindow;
