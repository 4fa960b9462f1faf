#include "devices/blocks/druck_dbc_window.h"

#include "devices/blocks/druck_dbc_protocol.h"
#include "devices/common/engine/command_chain.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/records.h"

namespace {

constexpr int pauseBeforeSetpointMs = 500;
constexpr int setpointAnswerMs = 1000;

}

TDruckDBCWindow::TDruckDBCWindow()
    : SetpointSourceWindow(QStringLiteral("TDruckDBCWindow"), QStringLiteral("Druck DBC Calibration Block"))
{
    modelTitle_ = QStringLiteral("Druck DBC Calibration Block");
    serialSetup_ = {.line = {9600, 8, 'N', 1}};
    // Spaces are dropped; only LF then CR ends a reply, kept with it for the log.
    setFraming({.terminator = '\r', .endSequence = "\n\r", .notStored = " ", .trimmedAtEnd = 0});
    setStepCount(3);
    BlockTimer->setInterval(500);
    // A lost reply no longer stops the cycle until Start: the rows show it and it is asked again.
    watchdogPolicy_ = {.action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    // Button8Click writes the setpoint itself.
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    logStyle_.commands = TrafficLogStyle::Commands::None;
    // The trend gains a point per cycle, at the setpoint's reply.
    trendEvery_ = 0;
    tipsMode_ = TipsMode::AtCreationOnly;
    startStopsTimers_ = true;

    Timer1 = addOwnTimer(QStringLiteral("Timer1"), setpointAnswerMs, [this] { Timer1Timer(); });
    // The line's settings, too long for its place in the row of labels: on a row of its own.
    Label199->setCaption(QStringLiteral("Address = 1, 9600, n, 8, 1"));
    Label199->setLeft(8);
    Label199->setTop(32);
    FormCreate();
}

QByteArray TDruckDBCWindow::pollCommand(int step)
{
    return DruckDbcProtocol::query(step);
}

bool TDruckDBCWindow::replyFitsStep(int step, const QString& reply) const
{
    return DruckDbcProtocol::answers(reply, step);
}

void TDruckDBCWindow::parseReply(int step, const QString& reply)
{
    const QString value = DruckDbcProtocol::replyValue(toWindows1252(reply));
    Label197->setCaption(value);
    if (step == 0)
        Label200->setCaption(QStringLiteral("Serial No: ") + value);
    const int row = DruckDbcProtocol::rowOfStep(step);
    if (row > 0)
        storeReading(row, value);
    // The serial number's step names no row: no row carries the marker until the next reply.
    Label196->setCaption(QString::number(step));
    if (step == 1)
        addTrendPoint();
}

void TDruckDBCWindow::continueAfterReply()
{
    resetStep(DruckDbcProtocol::nextStep(pollStep()));
    SendNextPollCommand();
}

void TDruckDBCWindow::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    // Judged before polling is touched: a text that is no number, or would not fit, is
    // refused once and polling goes on.
    const std::optional<QString> text = usableSetpointText();
    if (!text)
        return;
    const std::optional<QByteArray> command = DruckDbcProtocol::setpointCommand(*text);
    if (!command) {
        refuseSetpoint(*text);
        return;
    }
    // A second Send while one is under way is dropped.
    if (!running() || setpointAwaited_)
        return;
    setpointAwaited_ = true;
    // The cycle in flight ends here, so a reply being handled (a setpoint from the
    // hand-over) sends nothing more; the reply it awaited is still owed.
    session().endInFlight();
    BlockTimer->setEnabled(false);
    CommandChain()
        .wait(pauseBeforeSetpointMs)
        .call([this, command = *command] {
            // What the block said meanwhile is read: a reply owed takes its own, the rest is
            // dropped. The command goes out once nothing owed could be taken for its answer.
            session().dropUnasked();
            session().afterLateAnswer([this, command] { writeSetpoint(command); });
        })
        .run(session());
}

void TDruckDBCWindow::writeSetpoint(const QByteArray& command)
{
    BlockTimer->setEnabled(false);
    setpointAnswer_.reset();
    const bool sent = session().ask({
        .bytes = command,
        .handler = [this](const QString& reply) { setpointAnswer_ = reply; },
        // Whatever the block says to it is its answer.
        .answersAnything = true,
    });
    if (!sent) {
        setpointAwaited_ = false;
        return;
    }
    trafficLog().add(QStringLiteral("Sending setpoint"));
    Timer1->setEnabled(true);
}

void TDruckDBCWindow::Timer1Timer()
{
    Timer1->setEnabled(false);
    // The session reads what came: the command's answer, or an answer owed before it.
    session().tick();
    setpointAwaited_ = false;
    trafficLog().add(setpointAnswer_ ? QStringLiteral("Received: ") + *setpointAnswer_
                                     : QStringLiteral("No reply from unit"));
    setpointAnswer_.reset();
    // The query whose reply the setpoint put off goes out again, once nothing owed could be
    // taken for its answer.
    BlockTimer->setEnabled(true);
    resendLastCommand();
}

void TDruckDBCWindow::prepareStart()
{
    // A start stops Timer1: a setpoint's answer no longer awaited is a reply like any other.
    setpointAwaited_ = false;
    SetpointSourceWindow::prepareStart();
}

void TDruckDBCWindow::replyHandled(const QString& reply)
{
    if (setpointAwaited_)
        return;
    SetpointSourceWindow::replyHandled(reply);
}

bool TDruckDBCWindow::setpointCarried(const QString& text) const
{
    return DruckDbcProtocol::setpointCommand(text).has_value();
}

REGISTER_WINDOW_CLASS(TDruckDBCWindow)
