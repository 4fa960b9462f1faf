#include "devices/baths/fluke6109_window.h"

#include "devices/baths/fluke6109_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"

namespace {

FlukeWellProfile fluke6109Profile()
{
    FlukeWellProfile p;
    p.className = QStringLiteral("TFluke6109WellWindow");
    p.title = QStringLiteral("Fluke 6109A/7109A Portable Calibration Bath");
    p.modelTitle = QStringLiteral("6109A/7109A Portable Calibration Bath");
    p.lineLabel = QStringLiteral("Label5");
    for (int step = 0; step < 4; ++step)
        p.steps.push_back({Fluke6109Protocol::pollCommand(step, false), FlukeWellProtocol::ValueRule::Whole, step >= 2});
    p.startCommand = Fluke6109Protocol::outputOn;
    p.setpoint = {.prefix = "SOUR:SPO ", .end = "\r\n"};
    p.log = {.commands = TrafficLogStyle::Commands::Noted, .replies = TrafficLogStyle::Replies::TimeAppended};
    p.grid = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow,
              .flagColumn = 6, .flagTextColumn = 6, .forcedRows = {1, 2}};
    p.pageButton = {QStringLiteral("User Channels"), QStringLiteral("UserChans"), QStringLiteral(" - User Channels"), true};
    return p;
}

}

TFluke6109WellWindow::TFluke6109WellWindow() : FlukeWellWindow(fluke6109Profile())
{
    Label3 = component<Label>(QStringLiteral("Label3"));
    addModelBox(QStringLiteral("Reference Probe (P model)"))->setChecked(true);
    NotebookPage* page = addUserChannels(QStringLiteral("Reference Sensor"), QStringLiteral("User Input (CALC2:DATA)"));
    placed<Label>(page, "Label4", "2400, n, 8, 1  <CR><LF>", {16, 8, 200, 16});
    // Each channel's output type, chosen only while its box is ticked.
    const auto outputType = [&](int k, RadioButton*& temperature, RadioButton*& probe) {
        auto* type = placed<GroupBox>(page, QStringLiteral("GroupBox%1").arg(k + 1), "Output Type",
                                      {16, 32 + 78 * k, 220, 70});
        temperature = placed<RadioButton>(type, QStringLiteral("RadioButton%1").arg(2 * k - 1),
                                          QStringLiteral("Temperature  (CALC%1:DATA)").arg(k), {12, 20, 200, 17});
        probe = placed<RadioButton>(type, QStringLiteral("RadioButton%1").arg(2 * k),
                                    QStringLiteral("Probe Output  (SENS%1:DATA)").arg(k), {12, 44, 200, 17});
        temperature->setChecked(true);
        userChannelChanged(k);
    };
    outputType(1, RadioButton1, RadioButton2);
    outputType(2, RadioButton3, RadioButton4);
    FormCreate();
}

void TFluke6109WellWindow::userChannelChanged(int channel)
{
    const bool ticked = (channel == 1 ? CheckBox2 : CheckBox3)->checked();
    for (RadioButton* type : channel == 1 ? std::array{RadioButton1, RadioButton2} : std::array{RadioButton3, RadioButton4})
        if (type)
            type->setEnabled(ticked);
}

QByteArray TFluke6109WellWindow::pollCommand(int step)
{
    if (step < 2)
        return FlukeWellWindow::pollCommand(step);
    return Fluke6109Protocol::pollCommand(step, (step == 2 ? RadioButton2 : RadioButton4)->checked());
}

REGISTER_WINDOW_CLASS(TFluke6109WellWindow)
