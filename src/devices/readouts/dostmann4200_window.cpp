/*
 * Sets up DostmannWindow for an instrument whose rows are built from its channel-count reply, and
 * adds the controls for one common unit. The tick box and unit list are the only state kept here.
 * The base class asks sharedUnit() at each unit step, so a change takes effect while polling runs.
 */
#include "devices/readouts/dostmann4200_window.h"

#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/combo_box.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"

namespace {
// DostmannWindow keeps a reference to this record, not a copy, so it must outlive the window.
const DostmannModel atp4200{.className = "TDostmann4200Window",
                            .title = "DOSTMANN ATP4200",
                            .firstRows = {"Chan A", "Chan B"},
                            .rowsFromChannelCount = true,
                            .belowRange = "-2000",
                            .detailedLog = true,
                            .purgesAtStart = false};
}

TDostmann4200Window::TDostmann4200Window() : DostmannWindow(atp4200)
{
    Button1 = new Button(bar, QStringLiteral("Button1"));
    Button1->setCaption(QStringLiteral("Settings"));
    Button1->setBounds(352, 42, 80, 25);
    Button1->onClick = [this] { Button1Click(); };

    NotebookPage* controls = Notebook1->page(frameNames().controlsPage);
    CheckBox1 = new CheckBox(controls, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Set all channel units the same"));
    CheckBox1->setBounds(16, 16, 200, 17);
    CheckBox1->onClick = [this] { CheckBox1Click(); };
    ComboBox2 = new ComboBox(controls, QStringLiteral("ComboBox2"));
    ComboBox2->setStyle(ComboStyle::DropDownList);
    // The order is fixed by the instrument's codes, because sharedUnit() sends the index itself:
    // "K" at index 2 goes out as code 2.
    ComboBox2->setItems({QStringLiteral("Ohms"), QStringLiteral("\u00B0C"), QStringLiteral("K"), QStringLiteral("\u00B0F")});
    ComboBox2->setItemIndex(1);
    ComboBox2->setBounds(16, 44, 100, 21);
    ComboBox2->setEnabled(false);
    FormCreate();
}

void TDostmann4200Window::Button1Click()
{
    Notebook1->setActivePage(frameNames().controlsPage);
}

void TDostmann4200Window::CheckBox1Click()
{
    ComboBox2->setEnabled(CheckBox1->checked());
}

std::optional<DostmannWindow::SharedUnit> TDostmann4200Window::sharedUnit() const
{
    // Without a tick or a selection, each row keeps its own unit code.
    if (!CheckBox1->checked() || ComboBox2->itemIndex() < 0)
        return std::nullopt;
    return SharedUnit{ComboBox2->itemIndex(), ComboBox2->text()};
}

REGISTER_WINDOW_CLASS(TDostmann4200Window)
