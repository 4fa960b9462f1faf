#include "devices/baths/fluke4180_ir_window.h"

#include "devices/baths/fluke6109_protocol.h"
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

    emissivity_ = EmissivityPage(
        Notebook1->addPage(QStringLiteral("emissivity")),
        {.entries = {{{"Label4", "Edit2"}, {"Label6", "Edit3"}, {"Label7", "Edit6"}, {"Label11", "Edit7"}}},
         .calculate = "Button6",
         .results = {{{"Label12", "Label15"}, {"Label14", "Label20"}, {"Label17", "Label16"}, {"Label18", "Label13"}}}},
        {.left = 16, .top = 12});
    Edit2 = emissivity_.sourceEmissivity;
    Edit3 = emissivity_.uutEmissivity;
    Edit6 = emissivity_.reflectedTemperature;
    Edit7 = emissivity_.requiredTemperature;
    Button6 = emissivity_.calculateButton;
    Button6->onClick = [this] { Button6Click(); };
    Label15 = emissivity_.sourceSignal;
    Label20 = emissivity_.reflectedSignal;
    Label16 = emissivity_.combinedSignal;
    Label13 = emissivity_.compensatedValue;
    FormCreate();
}

void TFluke4180IRWindow::Button6Click()
{
    emissivity_.calculate();
}

REGISTER_WINDOW_CLASS(TFluke4180IRWindow)
