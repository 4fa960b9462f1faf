#include "devices/blocks/tecal700_window.h"

#include "devices/blocks/tecal700_protocol.h"
#include "devices/common/engine/command_chain.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "platform/records.h"

namespace {

constexpr int pauseAfterStartMs = 100;
constexpr int pauseAfterReplyMs = 10;
constexpr int waitAfterSetpointMs = 1000;

}

TTecal700Window::TTecal700Window()
    : SetpointSourceWindow(QStringLiteral("TTecal700Window"), QStringLiteral("Techne Calibration Block"))
{
    modelTitle_ = QStringLiteral("Techne Block");
    serialSetup_ = {.line = {9600, 8, 'N', 1}};
    // A line is complete at an LF once more than five bytes (NUL and CR not counted) are in.
    setCompletion(ReplyCompletion::KnownLength);
    receiveBuffer().setLengthRule(&Tecal700Protocol::replyLength);
    receiveBuffer().setCap(LineAssembler::bufferSize - 10);
    setStepCount(3);
    sendStyle_ = {.eachByte = true, .pauseAfterByteMs = 20};
    watchdogPolicy_ = {.action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    // Button8Click prepares the frame; the cycle writes it.
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    // Frames as written, control bytes included, without the time.
    logStyle_.commands = TrafficLogStyle::Commands::Noted;
    tipsMode_ = TipsMode::AtCreationOnly;
    startSequence_ = {.bytes = Tecal700Protocol::startBytes(), .pauseMs = pauseAfterStartMs, .logged = true};

    Label2 = component<Label>(QStringLiteral("Label2"));
    Label4 = placed<Label>(Notebook1->page(frameNames().controlsPage), "Label4", "Label4", {16, 84, 120, 16});
    FormCreate();
}

QByteArray TTecal700Window::pollCommand(int step)
{
    return Tecal700Protocol::queryFrame(step);
}

QString TTecal700Window::replyText(const QByteArray& bytes) const
{
    return fromWindows1252(Tecal700Protocol::replyLine(bytes));
}

bool TTecal700Window::replyFitsStep(int step, const QString& reply) const
{
    return Tecal700Protocol::answers(reply, step);
}

void TTecal700Window::parseReply(int step, const QString& reply)
{
    Label197->setCaption(reply.mid(1));
    if (step == 0)
        Label2->setCaption(reply);
    Label196->setCaption(QString::number(step));
    const int row = Tecal700Protocol::rowOfStep(step);
    if (row == 0)
        return;
    // A value that is no number leaves the row as it was and is not logged.
    if (const std::optional<double> value = Tecal700Protocol::lineValue(toWindows1252(reply))) {
        storeReading(row, formatNumber(QStringLiteral("0.00"), *value), QString(QChar(0xB0)) + QLatin1Char('C'));
        trafficLog().add(reply);
    }
}

void TTecal700Window::continueAfterReply()
{
    CommandChain chain;
    chain.wait(pauseAfterReplyMs);
    if (std::exchange(setpointPending_, false)) {
        // The block's answer to the setpoint is no reading: the poll timer rests during
        // the wait, and what came is dropped after it.
        const QByteArray frame = Tecal700Protocol::setpointFrame(toWindows1252(Label4->caption()));
        chain.call([this, frame] {
            BlockTimer->setEnabled(false);
            writeCommand(frame);
            logCommand(frame);
        })
            .pump(waitAfterSetpointMs)
            .purgeInput();
    }
    chain.call([this] {
        resetStep(Tecal700Protocol::nextStep(pollStep()));
        SendNextPollCommand();
    }).run(session());
}

void TTecal700Window::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    const Tecal700Protocol::SetpointPreparation prepared = Tecal700Protocol::prepareSetpoint(Edit1->text());
    // A refused setpoint leaves an earlier pending one in place.
    if (prepared.digits.isEmpty()) {
        dialogs().information(prepared.refusal);
        return;
    }
    Label4->setCaption(fromWindows1252(prepared.digits));
    setpointPending_ = true;
}

bool TTecal700Window::setpointCarried(const QString& text) const
{
    return !Tecal700Protocol::prepareSetpoint(text).digits.isEmpty();
}

std::optional<SetpointRange> TTecal700Window::carriedSetpoints() const
{
    return SetpointRange{Tecal700Protocol::lowestSetpoint, Tecal700Protocol::highestSetpoint, 2};
}

REGISTER_WINDOW_CLASS(TTecal700Window)
