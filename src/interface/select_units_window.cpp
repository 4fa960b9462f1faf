#include "interface/select_units_window.h"

#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/label.h"
#include "forms/radio_button.h"
#include "forms/named_handler.h"
#include "interface/device_registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <array>

TSelectUnitsWindow* SelectUnitsWindow = nullptr;

namespace {

constexpr int NoUnit = -1;
constexpr int UnitCount = 4;

// The unit radio buttons of the two-input thermometers, by input and unit code.
struct InputButtons {
    const char* input;
    std::array<const char*, UnitCount> buttons;
};
constexpr InputButtons UnitRadioButtons[] = {
    {"A0", {"RadioButton3", "RadioButton6", "RadioButton7", "RadioButton1"}},
    {"B0", {"RadioButton2", "RadioButton5", "RadioButton17", "RadioButton18"}},
};

const UnitsDialogRow* unitsRowOf(const Form* window)
{
    if (window == nullptr)
        return nullptr;
    const WindowClassEntry* entry = deviceRegistry().windowClass(window->className());
    return entry != nullptr && entry->unitsDialog ? &*entry->unitsDialog : nullptr;
}

void writeUnitCode(Form* window, int code)
{
    if (Label* label = window->component<Label>(QStringLiteral("UnitLabel"))) {
        label->setCaption(QString::number(code));
        label->repaint();
    }
}

void selectUnitRadioButton(Form* window, const QString& input, int code)
{
    if (code < 0 || code >= UnitCount)
        return;
    for (const InputButtons& row : UnitRadioButtons) {
        if (input != QLatin1String(row.input))
            continue;
        RadioButton* button = window->component<RadioButton>(QString::fromLatin1(row.buttons[std::size_t(code)]));
        if (button == nullptr)
            return;
        // Selecting runs the click handler; a button already selected runs it all the same.
        if (button->checked()) {
            if (button->onClick)
                button->onClick();
        } else {
            button->setChecked(true);
        }
    }
}

} // namespace

TSelectUnitsWindow::TSelectUnitsWindow()
    : Form(QStringLiteral("TSelectUnitsWindow"), FormStyle::Normal)
{
    setCaption(QStringLiteral("Select Channel Units"));
    setFixedSize(290, 168);

    Label1 = new Label(this, QStringLiteral("Label1"));
    Label1->setBounds(16, 12, 257, 16);
    Label2 = new Label(this, QStringLiteral("Label2"));
    Label2->setBounds(16, 36, 257, 16);
    ComboBox1 = new ComboBox(this, QStringLiteral("ComboBox1"));
    ComboBox1->setBounds(16, 68, 257, 24);
    ComboBox1->setStyle(ComboStyle::DropDownList);
    ComboBox1->setItems(standardUnits());
    ComboBox1->setIgnoreTypedKeys(true);
    ComboBox1->onKeyPress = [this](QChar& key) { ComboBox1KeyPress(key); };
    Button1 = new Button(this, QStringLiteral("Button1"));
    Button1->setCaption(QStringLiteral("OK"));
    Button1->setBounds(56, 120, 75, 25);
    Button1->onClick = [this] { Button1Click(); };
    Button2 = new Button(this, QStringLiteral("Button2"));
    Button2->setCaption(QStringLiteral("Cancel"));
    Button2->setBounds(160, 120, 75, 25);
    Button2->onClick = [this] { Button2Click(); };
}

QStringList TSelectUnitsWindow::standardUnits()
{
    return {QStringLiteral("Celsius"), QStringLiteral("Fahrenheit"), QStringLiteral("Kelvin"),
            QStringLiteral("Probe Output")};
}

std::optional<int> TSelectUnitsWindow::unitChoiceFor(const QString& unitsText)
{
    std::optional<int> choice;
    const QChar letters[] = {QLatin1Char('C'), QLatin1Char('F'), QLatin1Char('K'), QLatin1Char('P')};
    for (int unit = 0; unit < UnitCount; ++unit) {
        if (unitsText.contains(letters[unit]))
            choice = unit;
    }
    return choice;
}

void TSelectUnitsWindow::serve(Form* window, const QString& channelName, std::optional<int> choice,
                               const QStringList& items)
{
    served_ = window;
    Label1->setCaption(window != nullptr ? window->caption() : QString());
    Label2->setCaption(channelName);
    if (!items.isEmpty()) {
        standardChoice_ = ComboBox1->itemIndex();
        ComboBox1->setItems(items);
    }
    if (choice)
        ComboBox1->setItemIndex(*choice);
}

ModalResult TSelectUnitsWindow::openFor(Form* window, const QString& channelName, std::optional<int> choice,
                                        const QStringList& items)
{
    serve(window, channelName, choice, items);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const ModalResult result = showModal();
    if (!items.isEmpty())
        restoreStandardUnits();
    return result;
}

void TSelectUnitsWindow::restoreStandardUnits()
{
    ComboBox1->setItems(standardUnits());
    ComboBox1->setItemIndex(standardChoice_);
}

void TSelectUnitsWindow::Button1Click(QObject*)
{
    Form* window = served_;
    if (const UnitsDialogRow* row = unitsRowOf(window)) {
        const int code = ComboBox1->itemIndex();
        if (row->target == UnitsDialogRow::Target::UnitLabel) {
            writeUnitCode(window, code);
            runClickHandler(*window, row->applyHandler);
        } else {
            selectUnitRadioButton(window, Label2->caption(), code);
        }
    }
    setModalResult(ModalResult::Ok);
    close();
}

void TSelectUnitsWindow::Button2Click(QObject*)
{
    Form* window = served_;
    if (const UnitsDialogRow* row = unitsRowOf(window); row != nullptr && row->cancelClearsUnit) {
        writeUnitCode(window, NoUnit);
        runClickHandler(*window, row->applyHandler);
    }
    setModalResult(ModalResult::Cancel);
    close();
}

void TSelectUnitsWindow::ComboBox1KeyPress(QChar& key)
{
    key = QChar();
}
