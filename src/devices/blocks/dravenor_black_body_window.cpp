#include "devices/blocks/dravenor_black_body_window.h"

#include "devices/blocks/emissivity.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"

TDravenorBlackBodyWindow::TDravenorBlackBodyWindow()
    : DravenorBlockWindow(TDravenorBathWindowS::sModel(QStringLiteral("TDravenorBlackBodyWindow"),
                                                       QStringLiteral("Dravenor Black Body Source"),
                                                       QStringLiteral("Dravenor Black Body Source")))
{
    Button12 = addBarButton(QStringLiteral("Button12"), QStringLiteral("Emissivity"), 352, barButtonWidth,
                            [this] { Button12Click(); });

    NotebookPage* page = Notebook1->addPage(QStringLiteral("emissivity"));
    auto* group = placed<GroupBox>(page, QStringLiteral("GroupBox1"),
                                   QStringLiteral("Compensation for Emissivity Difference of Source and UUT"),
                                   {8, 8, 380, 290});
    int top = 24;
    const auto entry = [&](const char* captionName, const char* caption, const char* name, const char* text) {
        placed<Label>(group, captionName, caption, {12, top + 3, 160, 16});
        auto* edit = placed<Edit>(group, name, "", {180, top, 80, 21});
        edit->setText(QString::fromLatin1(text));
        top += 28;
        return edit;
    };
    Edit6 = entry("Label21", "Source Emissivity:", "Edit6", "0.95");
    Edit7 = entry("Label22", "UUT Emissivity:", "Edit7", "0.99");
    Edit8 = entry("Label23", "Reflected (Lab) Temp \u00B0C:", "Edit8", "23.0");
    Edit9 = entry("Label24", "Required Temp \u00B0C:", "Edit9", "100");
    Button11 = placed<Button>(group, "Button11", "Calculate", {180, top, 80, 25});
    Button11->onClick = [this] { Button11Click(); };
    top += 36;
    const auto result = [&](QWidget* parent, const char* captionName, const char* caption, const char* name) {
        placed<Label>(parent, captionName, caption, {12, top, 160, 16});
        auto* label = placed<Label>(parent, name, "", {180, top, 120, 16});
        top += 22;
        return label;
    };
    Label13 = result(group, "Label25", "Compensated Value \u00B0C", "Label13");
    auto* signalPanel = placed<Panel>(group, QStringLiteral("Panel6"), QString(), {8, top + 4, 364, 76});
    top = 6;
    Label15 = result(signalPanel, "Label26", "Source Signal:", "Label15");
    Label20 = result(signalPanel, "Label27", "Reflected Signal:", "Label20");
    Label16 = result(signalPanel, "Label28", "Combined Signal:", "Label16");
    FormCreate();
}

void TDravenorBlackBodyWindow::Button11Click()
{
    Emissivity::showCompensation({Edit6->text(), Edit7->text(), Edit8->text(), Edit9->text()},
                                 {Label15, Label20, Label16, Label13});
}

void TDravenorBlackBodyWindow::Button12Click()
{
    Notebook1->setActivePage(QStringLiteral("emissivity"));
    setTitle(QStringLiteral(" - Emissivity Compensation"));
}

REGISTER_WINDOW_CLASS(TDravenorBlackBodyWindow)
