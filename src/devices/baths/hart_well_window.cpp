#include "devices/baths/hart_well_window.h"

#include "devices/check_box_flags.h"
#include "devices/window_class_registration.h"

namespace {

FlukeWellProfile hartWellProfile()
{
    using FlukeWellProtocol::ValueRule;
    FlukeWellProfile p;
    p.className = QStringLiteral("THartWellWindow");
    p.title = QStringLiteral("HART Dry Well");
    p.modelTitle = QStringLiteral("Fluke Dry Well");
    p.interfaceTitle = QStringLiteral("HART Dry-Well - Interface");
    p.lineLabel = QStringLiteral("Label4");
    p.steps = {{"s\r", ValueRule::LetterAndUnit},
               {"t\r", ValueRule::LetterAndUnit},
               {"CALC1:DATA?\r", ValueRule::Whole, true},
               {"CALC2:DATA?\r", ValueRule::Whole, true}};
    p.setpoint = {.prefix = "s=", .end = "\r", .waitMs = 500, .purged = true};
    p.log = {.commands = TrafficLogStyle::Commands::Plain, .replies = TrafficLogStyle::Replies::TimeAppended};
    p.grid = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow,
              .flagColumn = 6, .flagTextColumn = 6, .forcedRows = {1, 2}};
    p.pageButton = {QStringLiteral("User Channels"), QStringLiteral("UserChans"), QStringLiteral(" - User Channels")};
    return p;
}

}

THartWellWindow::THartWellWindow() : FlukeWellWindow(hartWellProfile())
{
    addModelBox(QStringLiteral("Reference Probe (P model)"));
    addUserChannels(QStringLiteral("Reference Sensor (CALC1:DATA)"), QStringLiteral("User Input (CALC2:DATA)"));
    FormCreate();
}

REGISTER_WINDOW_CLASS(THartWellWindow,
                      checkBoxFlags(QStringLiteral("Fluke 9142P Well"), {QStringLiteral("CheckBox2"), QStringLiteral("CheckBox3")}))
