#include "devices/blocks/asl_bxxx_window.h"

#include "devices/blocks/asl_b_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace {

constexpr int confirmAfterMs = 200;

}

TASLBxxxWindow::TASLBxxxWindow()
    : SetpointSourceWindow(QStringLiteral("TASLBxxxWindow"), QStringLiteral("ASL Bxx Block Furnace"), [] {
          InstrumentFrameNames names;
          names.grid = QStringLiteral("stringgrid1");
          return names;
      }())
{
    modelTitle_ = QStringLiteral("ASL Bxx Block Furnace");
    serialSetup_ = {.line = {4800, 7, 'E', 1}};
    // Spaces and NULs are dropped, line ends kept; the "*" ends a reply and is cut off.
    setFraming({.terminator = '*', .notStored = QByteArray(" \0", 2), .trimmedAtEnd = 1});
    setStepCount(2);
    BlockTimer->setInterval(500);
    // Counted from the last complete reply; a restart that cannot open the port is
    // reported once and tried again quietly.
    watchdogPolicy_ = {.ms = 5000, .action = TimeoutAction::Restart, .stampedBySends = false,
                       .stampedByReplies = true, .silenceMarksRowsMissing = true,
                       .restartLine = QStringLiteral("Interface re-started  ")};
    // Written at once, confirmed 200 ms later; what the block answers to either is dropped
    // and polling begins again with the setpoint query.
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Immediate, .waitAfterMs = confirmAfterMs,
                       .purgeInputAfter = true, .restartCycleAfter = true};
    logStyle_.commands = TrafficLogStyle::Commands::None;
    // The marker over the log-flag text, the tick beside it.
    gridStyle_ = {.tickColumn = 6, .markerColumn = 5};
    trendEvery_ = 5;
    tipsMode_ = TipsMode::None;
    Button5->onClick = [this] { Button5Click(); };
    FormCreate();
}

void TASLBxxxWindow::Button5Click()
{
    Notebook1->setActivePage(frameNames().controlsPage);
    setTitle(QStringLiteral(" - Controls"));
}

QByteArray TASLBxxxWindow::pollCommand(int step)
{
    return step == 0 ? AslBProtocol::setpointQuery : AslBProtocol::measureQuery;
}

bool TASLBxxxWindow::replyFitsStep(int step, const QString& reply) const
{
    // A block that names its queries sends no bare reading: digits and code alone are the
    // tail of an answer whose head a Start or a restart dropped, and may be the other row's.
    if (answersNamed_ && !AslBProtocol::namesQuery(reply) && !reply.contains(QLatin1Char('?')))
        return false;
    return AslBProtocol::answers(reply, step == 0 ? AslBProtocol::setpointQuery : AslBProtocol::measureQuery);
}

void TASLBxxxWindow::parseReply(int step, const QString& reply)
{
    // The block's "no reading" tells nothing of how it answers.
    if (!reply.contains(QLatin1Char('?')))
        answersNamed_ = AslBProtocol::namesQuery(reply);
    bareRefused_ = 0;
    storeReading(step + 1, AslBProtocol::decodeReply(reply), StringGrid1->cells(2, step + 1));
    showLastReply(AslBProtocol::replyText(reply));
}

void TASLBxxxWindow::continueAfterReply()
{
    SetpointSourceWindow::continueAfterReply();
    // The row whose reply is awaited.
    setCurrentRow(pollStep() + 1);
}

SetpointCommand TASLBxxxWindow::setpointCommand(const QString& text)
{
    double x = 0;
    if (!parseNumber(text, x))
        return SetpointCommand::refuse();
    const std::optional<QByteArray> command = AslBProtocol::setpointCommand(x);
    if (!command) {
        // Four digits with one decimal cannot carry it: the block would read another value.
        trafficLog().add(QStringLiteral("Setpoint out of range, not sent: ") + text);
        return {};
    }
    return {*command, false, {{AslBProtocol::confirmSetpoint, confirmAfterMs}}};
}

void TASLBxxxWindow::logReply(const QString& reply)
{
    trafficLog().add(QStringLiteral("  ") + reply + QStringLiteral("  ") + timeText(Clock::now()));
}

bool TASLBxxxWindow::setpointCarried(const QString& text) const
{
    double x = 0;
    return parseNumber(text, x) && AslBProtocol::setpointCommand(x).has_value();
}

std::optional<SetpointRange> TASLBxxxWindow::carriedSetpoints() const
{
    return AslBProtocol::carriedSetpoints;
}

void TASLBxxxWindow::replyRefused(const QString& reply)
{
    SetpointSourceWindow::replyRefused(reply);
    // A tail comes once after a Start or a restart; bare readings one after another, with no
    // named answer between, come from a block that answers bare (another block on the port).
    if (answersNamed_ && AslBProtocol::answers(reply, AslBProtocol::measureQuery) && !AslBProtocol::namesQuery(reply)
        && ++bareRefused_ >= 2)
        answersNamed_ = false;
}

int TASLBxxxWindow::lateAnswerMsFor(const QByteArray& request) const
{
    // A block that names the query in its answers gets no wait for an answer given up on:
    // come late, it is refused by the check of the other query and taken only by the same
    // query asked again, whose row it belongs in. Held for it, a lost answer would keep
    // both rows waiting a watchdog time and more after each restart. Bare answers name
    // nothing and would pass either check: they are waited for as every window waits.
    const bool query = request == AslBProtocol::setpointQuery || request == AslBProtocol::measureQuery;
    return answersNamed_ && query ? 0 : -1;
}

REGISTER_WINDOW_CLASS(TASLBxxxWindow)
