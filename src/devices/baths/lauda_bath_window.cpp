#include "devices/baths/lauda_bath_window.h"

#include "devices/baths/lauda_protocol.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/check_box.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "platform/number_text.h"

TLaudaBathWindow::TLaudaBathWindow()
    : SetpointSourceWindow(QStringLiteral("TLaudaBathWindow"), QStringLiteral("Lauda Bath"))
{
    modelTitle_ = QStringLiteral("Lauda Bath");
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .raiseDtr = true};
    // A byte no answer holds (0xFF: a glitch on the line) is dropped as it comes; glued to
    // the head of an answer it would make the answer unreadable.
    setFraming({.terminator = '\n', .notStored = QByteArray("\xFF"), .trimmedAtEnd = 2});
    setStepCount(LaudaProtocol::stepCount);
    watchdogPolicy_ = {.action = TimeoutAction::Restart, .silenceMarksRowsMissing = true};
    // Its answers say nothing of the question: a bath that has begun to answer a whole wait
    // late may take a whole wait more, and an answer given up on is owed that long, or the
    // restart's first question takes it and each row shows the other's value.
    matching_.lateAnswerMs = int(watchdogPolicy_.ms);
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Immediate, .pauseBeforeMs = 500, .purgeInputBefore = true,
                       .waitAfterMs = 1000, .pumpWhileWaiting = true, .purgeInputAfter = true,
                       .logText = QStringLiteral("Sending setpoint"), .restartCycleAfter = true};
    tipsMode_ = TipsMode::AtCreationOnly;

    CheckBox1 = placed<CheckBox>(Panel3, "CheckBox1", "H-Series", {160, 12, 80, 17});
    // A model choice the window no longer offers.
    keepHidden(CheckBox1);

    commands_ = {.poll = &LaudaProtocol::pollCommand, .setpoint = &LaudaProtocol::setpointCommand};
    FormCreate();
}

bool TLaudaBathWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    return startsWithNumber(reply);
}

void TLaudaBathWindow::parseReply(int step, const QString& reply)
{
    Label197->setCaption(reply);
    storeReading(LaudaProtocol::rowOfStep(step), formatNumber(QStringLiteral("0.00"), readingFromReply(reply)),
                 QStringLiteral("CEL"));
}

REGISTER_WINDOW_CLASS(TLaudaBathWindow)
