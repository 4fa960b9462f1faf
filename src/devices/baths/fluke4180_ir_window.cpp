#include "devices/baths/fluke4180_ir_window.h"

#include "devices/baths/fluke6109_protocol.h"
#include "devices/blocks/emissivity.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"

namespace {

FlukeWellProfile fluke4180Profile()
{
    FlukeWellProfile p;
    p.className = QStringLiteral("TFluke4180IRWindow");
    p.title = QStringLiteral("Fluke 418x IR Calibrator");
    p.modelTitle = p.title;
    p.lineLabel = QStringLiteral("Label5");
    // Its setpoint and process-value queries are those of the portable bath.
    for (int step = 0; step < 2; ++step)
        p.steps.push_back({Fluke6109Protocol::pollCommand(step, false)});
    p.startCommand = Fluke6109Protocol::outputOn;
    p.setpoint = {.prefix = "SOUR:SPO ", .end = "\r\n"};
    p.log = {.commands = TrafficLogStyle::Commands::Plain, .replies = TrafficLogStyle::Replies::TimeAppended};
    p.grid = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow,
              .flagColumn = 6, .flagTextColumn = 6, .forcedRows = {1, 2}};
    p.pageButton = {QStringLiteral("Emissivity"), QStringLiteral("emissivity"), QStringLiteral(" - Emissivity Compensation"),
                    true};
    return p;
}

}

TFluke4180IRWindow::TFluke4180IRWindow() : FlukeWellWindow(fluke4180Profile())
{
    Label3 = component<Label>(QStringLiteral("Label3"));
    // No control shows the options of the models it does not serve: they stay off.
    addModelBox(QStringLiteral("Reference Probe (P model)"));

    NotebookPage* page = Notebook1->addPage(QStringLiteral("emissivity"));
    int top = 12;
    const auto entry = [&](const char* captionName, const char* caption, const char* name, const char* text) {
        placed<Label>(page, captionName, caption, {16, top + 3, 160, 16});
        auto* edit = placed<Edit>(page, name, "", {180, top, 80, 21});
        edit->setText(QString::fromLatin1(text));
        top += 28;
        return edit;
    };
    Edit2 = entry("Label4", "Source Emissivity:", "Edit2", "0.95");
    Edit3 = entry("Label6", "UUT Emissivity:", "Edit3", "0.99");
    Edit6 = entry("Label7", "Reflected (Lab) Temp \u00B0C:", "Edit6", "23.0");
    Edit7 = entry("Label11", "Required Temp \u00B0C:", "Edit7", "100");
    Button6 = placed<Button>(page, "Button6", "Calculate", {180, top, 80, 25});
    Button6->onClick = [this] { Button6Click(); };
    top += 36;
    const auto result = [&](const char* captionName, const char* caption, const char* name) {
        placed<Label>(page, captionName, caption, {16, top, 160, 16});
        auto* label = placed<Label>(page, name, "", {180, top, 120, 16});
        top += 22;
        return label;
    };
    Label15 = result("Label12", "Source Signal:", "Label15");
    Label20 = result("Label14", "Reflected Signal:", "Label20");
    Label16 = result("Label17", "Combined Signal:", "Label16");
    Label13 = result("Label18", "Compensated Value \u00B0C", "Label13");
    FormCreate();
}

void TFluke4180IRWindow::Button6Click()
{
    Emissivity::showCompensation({Edit2->text(), Edit3->text(), Edit6->text(), Edit7->text()},
                                 {Label15, Label20, Label16, Label13});
}

REGISTER_WINDOW_CLASS(TFluke4180IRWindow)
