#include "devices/baths/hart_furnace_window.h"

#include "devices/window_class_registration.h"

FlukeWellProfile THartFurnaceWindow::furnaceProfile()
{
    using FlukeWellProtocol::ValueRule;
    FlukeWellProfile p;
    p.className = QStringLiteral("THartFurnaceWindow");
    p.title = QStringLiteral("HART Furnace");
    p.modelTitle = QStringLiteral("HART Furnace");
    p.modelTitleLabel = QStringLiteral("Label4");
    p.interfaceTitle = QStringLiteral("HART Furnace - Interface");
    p.lineLabel = QStringLiteral("Label3");
    p.steps = {{"t\r", ValueRule::LetterAndUnit}, {"s\r", ValueRule::LetterAndUnit}};
    p.advance = StepAdvance::AtSend;
    p.startKeepsStep = true;
    p.setpoint = {.prefix = "s=", .end = "\r", .waitMs = 500, .purged = true};
    p.log = {.commands = TrafficLogStyle::Commands::None, .replies = TrafficLogStyle::Replies::TimeAppended};
    p.grid = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow};
    p.pageButton = {QStringLiteral("Controls"), QStringLiteral("Controls"), QStringLiteral(" - Controls")};
    return p;
}

THartFurnaceWindow::THartFurnaceWindow() : FlukeWellWindow(furnaceProfile())
{
    FormCreate();
}

REGISTER_WINDOW_CLASS(THartFurnaceWindow)
