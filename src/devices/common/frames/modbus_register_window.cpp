#include "devices/common/frames/modbus_register_window.h"

#include "devices/common/codecs/byte_values.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "forms/edit.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/waits.h"

#include <cmath>
#include <utility>

namespace {

constexpr int pacedCopyPauseMs = 10;
constexpr int receiveLimit = 101;

// The setpoint in whole tenths toward zero, as decimal text reads it: 150.7 is 1507
// tenths although 150.7 * 10 lies just below it in binary.
std::optional<qint16> wholeTenths(double value)
{
    const double product = value * 10;
    const double nearest = std::nearbyint(product);
    const double tenths = std::fabs(product - nearest) < 1e-6 ? nearest : std::trunc(product);
    if (!std::isfinite(tenths) || tenths < -32768 || tenths > 32767)
        return std::nullopt;
    return qint16(tenths);
}

}

ModbusRegisterWindow::ModbusRegisterWindow(const QString& className, const QString& title,
                                           const ModbusRegisterProfile& profile)
    : SetpointSourceWindow(className, title, startDeviceNames(QStringLiteral("ModbusTimer"))), profile_(profile)
{
    ModbusTimer = pollTimer;
    ModbusTimer->setInterval(500);
    serialSetup_ = {.line = profile.line, .raiseRts = true, .raiseDtr = true, .setQueueSizes = true};
    sendStyle_ = {.eachByte = true};
    // Everything waiting at the tick is one answer; a doubled request's second answer
    // and whatever else came with it are passed over.
    setStepCount(2);
    setCompletion(ReplyCompletion::WaitingAtTick);
    receiveBuffer().setCap(receiveLimit);
    // A frame split over two ticks is one answer, read when its tail has come.
    receiveBuffer().setWholeAtTick([this](const QByteArray& held) {
        return tickAnswers(QString::fromLatin1(held)).whole;
    });
    watchdogPolicy_ = {.action = TimeoutAction::Own, .restartOnEmptyTick = true};
    // A read reply does not say which register it holds: an answer given up on may come
    // as late as the line's own limit.
    matching_.lateAnswerMs = ModbusRtu::lateAnswerLimitMs;
    // Each request has a whole interval of ModbusTimer however long it took to send.
    cycle_.timerStopsAtTick = true;
    // The write's answer is purged unread; the read that follows tells what the bath took.
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .waitAfterMs = 500, .purgeInputAfter = true,
                       .logCommand = true, .keptUntilAnswered = true};
    handOverEveryReply_ = false;
    trendEvery_ = 0;
    tipsMode_ = TipsMode::AtCreationOnly;
    setLogLimit(30, profile.logPlacement);
    startLine_ = QStringLiteral("Starting Interface: ");
    showControlsOnBarDoubleClick();
}

QString ModbusRegisterWindow::byteList(const QByteArray& bytes)
{
    return byteValuesText(bytes);
}

void ModbusRegisterWindow::handOverReading()
{
    handOverReadings();
    if (++handOvers_ >= profile_.handOversPerTrendPoint) {
        handOvers_ = 0;
        addTrendPoint();
    }
}

// ---------------------------------------------------------------- the cycle

void ModbusRegisterWindow::prepareStart()
{
    SetpointSourceWindow::prepareStart();
    handOvers_ = 0;
    pacedCopyDue_ = true;
}

void ModbusRegisterWindow::reportOpenFailure()
{
    SetpointSourceWindow::reportOpenFailure();
    // A window that restarts when silent keeps trying the port at every tick; any
    // other stays idle.
    ModbusTimer->setEnabled(profile_.restartWhenSilent);
}

QByteArray ModbusRegisterWindow::pollCommand(int step)
{
    return ModbusRtu::readRegisters(slave, ModbusRtu::ReadHoldingRegisters, registerOf(step), 1);
}

int ModbusRegisterWindow::writePollCommand(const QByteArray& command)
{
    return session().writeWithCopiesAhead(command, sendsTwice() ? 1 : 0, pacedCopyPauseMs);
}

void ModbusRegisterWindow::logCommand(const QByteArray& command)
{
    if (quint8(command.at(1)) == ModbusRtu::WriteSingleRegister) {
        trafficLog().add(QStringLiteral("New setpoint: ") + Edit1->text() + QStringLiteral("  ") + byteList(command));
        return;
    }
    const bool doubled = sendsTwice();
    pacedCopyDue_ = false;
    trafficLog().add(doubled ? requestTag(pollStep()) + QStringLiteral(" Out: ") + byteList(command)
                             : singleRequestLine(pollStep(), command));
}

QString ModbusRegisterWindow::singleRequestLine(int step, const QByteArray& request) const
{
    return requestTag(step) + QStringLiteral(" Out: ") + byteList(request);
}

QString ModbusRegisterWindow::replyText(const QByteArray& bytes) const
{
    return QString::fromLatin1(bytes);
}

bool ModbusRegisterWindow::byteRead(char byte)
{
    Q_UNUSED(byte);
    ++bytesCounted_;
    return true;
}

ModbusRtu::TickFrames ModbusRegisterWindow::tickAnswers(const QString& reply) const
{
    return ModbusRtu::framesAtTick(reply.toLatin1(), lastRequest(), receiveLimit);
}

bool ModbusRegisterWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    // A garbled or refused answer is the answer, storing nothing; frames that all answer
    // something else are none, and the answer is still awaited.
    return !tickAnswers(reply).othersOnly();
}

int ModbusRegisterWindow::answersIn(int step, const QString& reply) const
{
    Q_UNUSED(step);
    // A bath that answers both copies of a request sent twice may have sent both by the tick.
    return tickAnswers(reply).answered;
}

void ModbusRegisterWindow::showTick(const QString& reply)
{
    bytesAtTick_ = std::exchange(bytesCounted_, 0);
    trafficLog().add(QStringLiteral("In: [%1] ").arg(bytesAtTick_) + byteList(reply.toLatin1()));
    bytesAtTickChanged();
}

void ModbusRegisterWindow::parseReply(int step, const QString& reply)
{
    showTick(reply);
    // The last sound answer counts: a read's answer names no register, and the bath answers
    // in order, so a sound frame ahead of another may be a late answer to the register asked
    // before, while nothing asked after this request can come behind its answer.
    if (const std::optional<QByteArray> frame = tickAnswers(reply).lastSound)
        registerRead(step, ModbusRtu::signedRegister(ModbusRtu::checkReply(*frame, lastRequest()).data));
}

void ModbusRegisterWindow::replyRefused(const QString& reply)
{
    showTick(reply);
}

void ModbusRegisterWindow::logReply(const QString& reply)
{
    Q_UNUSED(reply);
}

void ModbusRegisterWindow::lateReplyDropped(const QByteArray& bytes)
{
    trafficLog().add(QStringLiteral("In: [%1] ").arg(bytes.size()) + byteList(bytes));
}

void ModbusRegisterWindow::replyTimedOut()
{
    bytesAtTick_ = 0;
    bytesAtTickChanged();
    if (!profile_.restartWhenSilent) {
        trafficLog().add(QStringLiteral("NOTHING RETURNED FROM DEVICE"));
        resendLastCommand();
        return;
    }
    sleepMs(250);
    // What came meanwhile is read through the session: an answer still owed takes its own,
    // so none of it is cut and its tail never read as another's; the rest is dropped.
    session().dropUnasked();
    restartUnattended([this] { runStart(); });
    trafficLog().add(QStringLiteral("Interface re-started at: ") + timeText(Clock::now()));
}

// ---------------------------------------------------------------- setpoints

SetpointCommand ModbusRegisterWindow::setpointCommand(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<qint16> tenths = setpointTenths(text);
    if (!tenths)
        return SetpointCommand::refuse();
    return {ModbusRtu::writeSingleRegister(slave, setpointRegister(), quint16(*tenths))};
}

std::optional<qint16> ModbusRegisterWindow::setpointTenths(const QString& text) const
{
    double typed = 0;
    if (!parseNumber(text, typed))
        return std::nullopt;
    const std::optional<double> value = setpointValue(typed);
    return value ? wholeTenths(*value) : std::nullopt;
}

bool ModbusRegisterWindow::setpointCarried(const QString& text) const
{
    return setpointTenths(text).has_value();
}

std::optional<QString> ModbusRegisterWindow::setpointRefusal(const QString& text) const
{
    std::optional<QString> refusal = SetpointSourceWindow::setpointRefusal(text);
    double typed = 0;
    if (refusal && parseNumber(text, typed))
        *refusal += correctionNote(typed, setpointValue(typed));
    return refusal;
}
