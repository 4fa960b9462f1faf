#include "devices/controllers/mensor_cpc3000_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/controllers/mensor_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"

TMensorCPC3000Window::TMensorCPC3000Window()
    : SetpointSourceWindow(QStringLiteral("TMensorCPC3000Window"), QStringLiteral("Mensor CPC3000"),
                           startDeviceNames(QStringLiteral("Timer1")))
{
    setCaption(QStringLiteral("MensorCPC3000Window"));
    modelTitle_ = QStringLiteral("Mensor CPC3000");
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .raiseDtr = true, .setQueueSizes = true};
    // 0xFF, a glitch on the line, is no more part of an answer than the blanks: glued to the
    // head of one it would make an answer that came in time unreadable.
    setFraming({.terminator = '\n', .notStored = QByteArray(" \r\n\xFF"), .completeOnDroppedTerminator = true,
                .clearBeforeStoring = true, .trimmedAtEnd = 0});
    setStepCount(MensorProtocol::stepCount);
    // What the controller said to a setpoint or to the start sequence is purged before
    // the next command, so it is never taken for the answer to a query.
    sendStyle_ = {.eachByte = true, .purgeInputBefore = true};
    answersBareNumbers();
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .stopTimer = false, .waitAfterMs = 100};
    gridStyle_.tickColumn = -1;   // rows are logged without a tick
    logStyle_ = {.commands = TrafficLogStyle::Commands::Plain, .commandPrefix = QStringLiteral("sending: "),
                 .replies = TrafficLogStyle::Replies::Plain};
    tipsMode_ = TipsMode::AtCreationOnly;

    commands_ = {.poll = &MensorProtocol::pollCommand, .setpoint = &MensorProtocol::setpointCommand};
    FormCreate();
    StringGrid1->setColWidth(5, Image2->width());
}

std::vector<InstrumentWindow::TipTool> TMensorCPC3000Window::balloonTipTable() const
{
    std::vector<TipTool> tips = standardTips();
    std::erase_if(tips, [this](const TipTool& tip) { return tip.control == startButton; });
    return tips;
}

void TMensorCPC3000Window::startCycle()
{
    CommandChain start;
    for (const auto& [command, pauseMs] : MensorProtocol::startSequence)
        start.write(command).wait(pauseMs);
    start.call([this] { SetpointSourceWindow::startCycle(); }).run(session());
}

bool TMensorCPC3000Window::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    return startsWithNumber(reply);
}

void TMensorCPC3000Window::parseReply(int step, const QString& reply)
{
    // Units (none) in column 2, time and date in 3 and 4, as every window writes them.
    storeReading(step + 1, withLocaleDecimal(reply));
}

REGISTER_WINDOW_CLASS(TMensorCPC3000Window)
