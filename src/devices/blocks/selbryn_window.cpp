#include "devices/blocks/selbryn_window.h"

#include "devices/blocks/selbryn_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/records.h"

TSelbrynWindow::TSelbrynWindow()
    : SetpointSourceWindow(QStringLiteral("TSelbrynWindow"), QStringLiteral("Dravenor Calibration Block"),
                           startDeviceNames())
{
    modelTitle_ = QStringLiteral("Dravenor Block");
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .setQueueSizes = true};
    // A CR is counted but not kept: the line ends there; an LF-only line keeps its LF.
    setFraming({.terminator = '\n', .trimmedAtEnd = 0});
    BlockTimer->setInterval(500);
    // Silence no longer stops the block until Start: the rows show it and it is asked again.
    watchdogPolicy_ = {.action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::InPlaceOfRead};
    openFailure_ = OpenFailureReport::CannotOpenWarning;
    openFailureWarning_ = QStringLiteral("The serial port identifier is invalid or unsupported.");
    FormCreate();
}

QByteArray TSelbrynWindow::pollCommand(int step)
{
    Q_UNUSED(step);
    // Every start begins with the process value.
    askedGt_ = session().startingCycle() || nextIsGt_;
    return SelbrynProtocol::query(askedGt_);
}

QString TSelbrynWindow::replyText(const QByteArray& bytes) const
{
    // The line is the text before a CR (the CR is counted, not kept).
    const qsizetype cr = bytes.indexOf('\r');
    return fromWindows1252(cr >= 0 ? bytes.left(cr) : bytes);
}

void TSelbrynWindow::parseReply(int step, const QString& reply)
{
    Q_UNUSED(step);
    const SelbrynProtocol::Reply values = SelbrynProtocol::parseReply(toWindows1252(reply));
    if (values.nextIsGt)
        nextIsGt_ = *values.nextIsGt;
    if (values.gtValue)
        Label199->setCaption(*values.gtValue);
    if (values.pgValue)
        Label200->setCaption(*values.pgValue);
    if (values.pgValue)
        storeReading(1, *values.pgValue, QStringLiteral("C"));
    if (values.gtValue)
        storeReading(2, *values.gtValue, QStringLiteral("C"));
    showReply(reply);
}

bool TSelbrynWindow::replyFitsStep(int, const QString& reply) const
{
    // A query heard back holds its own letters: taken for the answer, it would blank the
    // row and send the next query before the answer behind it is read.
    return !SelbrynProtocol::isCommandFrame(toWindows1252(reply));
}

bool TSelbrynWindow::replyFitsRequest(const QByteArray&, const QString& reply) const
{
    // A setpoint heard back is no answer to it either.
    return !SelbrynProtocol::isCommandFrame(toWindows1252(reply));
}

void TSelbrynWindow::showReply(const QString& line)
{
    Label197->setCaption(SelbrynProtocol::logText(toWindows1252(line)));
    Label198->setCaption(line);
    // The row whose query goes out next.
    setCurrentRow(nextIsGt_ ? 2 : 1);
}

SetpointCommand TSelbrynWindow::setpointCommand(const QString& text)
{
    const auto command = SelbrynProtocol::setpointCommand(text);
    return command ? SetpointCommand{SelbrynProtocol::frame(*command)} : SetpointCommand::refuse();
}

bool TSelbrynWindow::setpointCarried(const QString& text) const
{
    return SelbrynProtocol::setpointCommand(text).has_value();
}

std::optional<SetpointRange> TSelbrynWindow::carriedSetpoints() const
{
    return SelbrynProtocol::carriedSetpoints;
}

void TSelbrynWindow::setpointAnswered(const QString& answer)
{
    parseReply(0, answer);
}

void TSelbrynWindow::restartAfterSilence()
{
    // A setpoint the block never answered goes out again in place of the query.
    if (lastRequest().startsWith(SelbrynProtocol::frame("ST0").chopped(2)))
        session().setpointRequested();
    nextIsGt_ = askedGt_;
    resendLastCommand();
}

void TSelbrynWindow::logCommand(const QByteArray& command)
{
    trafficLog().add(SelbrynProtocol::logText(command));
}

void TSelbrynWindow::logReply(const QString& reply)
{
    trafficLog().add(SelbrynProtocol::logText(toWindows1252(reply)));
}

REGISTER_WINDOW_CLASS(TSelbrynWindow)
