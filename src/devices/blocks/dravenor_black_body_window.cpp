/*
 * Adds an emissivity calculation page to the S-model block window. Polling and setpoints stay with
 * the base class; the page object builds the fields and does the arithmetic, and this class only
 * opens the page and passes on the click. The calculation sends nothing to the instrument from
 * here.
 */
#include "devices/blocks/dravenor_black_body_window.h"

#include "devices/window_class_registration.h"
#include "forms/forms.h"

TDravenorBlackBodyWindow::TDravenorBlackBodyWindow()
    : DravenorBlockWindow(TDravenorBathWindowS::sModel(QStringLiteral("TDravenorBlackBodyWindow"),
                                                       QStringLiteral("Dravenor Black Body Source"),
                                                       QStringLiteral("Dravenor Black Body Source")))
{
    Button12 = addBarButton(QStringLiteral("Button12"), QStringLiteral("Emissivity"), 352, barButtonWidth,
                            [this] { Button12Click(); });

    emissivity_ = EmissivityPage(
        Notebook1->addPage(QStringLiteral("emissivity")),
        {.entries = {{{"Label21", "Edit6"}, {"Label22", "Edit7"}, {"Label23", "Edit8"}, {"Label24", "Edit9"}}},
         .calculate = "Button11",
         .results = {{{"Label26", "Label15"}, {"Label27", "Label20"}, {"Label28", "Label16"}, {"Label25", "Label13"}}}},
        {.left = 12, .top = 24, .frame = EmissivityPage::Frame{"GroupBox1", {8, 8, 380, 290}, "Panel6"}});
    // These members point at the page's own controls, so they can be set only after emissivity_
    // has been assigned; before that there is nothing to copy.
    Edit6 = emissivity_.sourceEmissivity;
    Edit7 = emissivity_.uutEmissivity;
    Edit8 = emissivity_.reflectedTemperature;
    Edit9 = emissivity_.requiredTemperature;
    Button11 = emissivity_.calculateButton;
    Button11->onClick = [this] { Button11Click(); };
    Label15 = emissivity_.sourceSignal;
    Label20 = emissivity_.reflectedSignal;
    Label16 = emissivity_.combinedSignal;
    Label13 = emissivity_.compensatedValue;
    FormCreate();
}

void TDravenorBlackBodyWindow::Button11Click()
{
    emissivity_.calculate();
}

void TDravenorBlackBodyWindow::Button12Click()
{
    // The name must match the one given to addPage in the constructor.
    Notebook1->setActivePage(QStringLiteral("emissivity"));
    setTitle(QStringLiteral(" - Emissivity Compensation"));
}

REGISTER_WINDOW_CLASS(TDravenorBlackBodyWindow)
