#include "devices/precision/line_indicator_window.h"

#include "devices/precision/vexa2_protocol.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"

namespace {

InstrumentFrameNames lineIndicatorNames()
{
    InstrumentFrameNames n;
    // Label196 shows channel 2; no label names a current row, both rows are marked.
    n.currentRowLabel.clear();
    n.dropSetpointControls();
    return n;
}

} // namespace

const LineIndicatorModel LineIndicatorModel::vexa10{"TVexa10Window", "Dravenor Vexa 10", "Dravenor - Vexa 10",
                                                    OpenFailureReport::CannotOpenWarning};
const LineIndicatorModel LineIndicatorModel::p600{"TDostmann600Window", "DOSTMANN P600", "DOSTMANN P600",
                                                  OpenFailureReport::MessageText14};

LineIndicatorWindow::LineIndicatorWindow(const LineIndicatorModel& model)
    : SetpointSourceWindow(QString::fromLatin1(model.className), QString::fromLatin1(model.heading),
                           lineIndicatorNames())
{
    modelTitle_ = QString::fromLatin1(model.title);
    serialSetup_ = {.line = {2400, 8, 'N', 2}, .raiseRts = true, .setQueueSizes = true};
    // The LF ends a line and is not part of it; a line over the limit is dropped whole.
    setFraming({.terminator = '\n', .clearAbove = 190, .dropsWholeLongLine = true, .trimmedAtEnd = 1});
    setStepCount(1);
    // A lost line no longer stops the indicator until Start: it is polled again, and
    // its rows read -1000 meanwhile.
    watchdogPolicy_ = {.ms = 10000, .action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    openFailure_ = model.openFailure;
    gridStyle_.marker = ReadingGridStyle::Marker::AllRows;
    gridStyle_.setpointCell = false;
    logStyle_.commands = TrafficLogStyle::Commands::None;
    tipsMode_ = TipsMode::AtCreationOnly;
    localModeCommand_ = QByteArray(5, '\0');
    BlockTimer->setInterval(500);
    StringGrid1->setRowCount(3);
    StringGrid1->setCell(0, 1, QStringLiteral("Chan 1"));
    StringGrid1->setCell(0, 2, QStringLiteral("Chan 2"));
    FormCreate();
}

QByteArray LineIndicatorWindow::pollCommand(int)
{
    return QByteArray(1, Vexa10Protocol::poll);
}

bool LineIndicatorWindow::replyFitsStep(int, const QString& line) const
{
    // Taken for the answer, a short line sends the next poll at once, and the head of the
    // answer read with it answers nothing: its tail would then be read alone as a line.
    return Vexa10Protocol::holdsBothChannels(line);
}

void LineIndicatorWindow::parseReply(int, const QString& line)
{
    const auto [first, second] = Vexa10Protocol::channelTexts(line, localeFormats().decimalSeparator);
    Label199->setCaption(first);
    Label196->setCaption(second);
    storeReading(1, first);
    storeReading(2, second);
}
