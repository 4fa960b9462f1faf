#include "devices/baths/haake_bath_window.h"

#include "devices/baths/haake_protocol.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/check_box.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "platform/number_text.h"

THaakeBathWindow::THaakeBathWindow()
    : SetpointSourceWindow(QStringLiteral("THaakeBathWindow"), QStringLiteral("Thermo Haake Liquid Bath"))
{
    modelTitle_ = QStringLiteral("Thermo Haake");
    serialSetup_.line = {9600, 8, 'N', 1};
    // Bytes no answer holds (a line feed, 0xFF: noise on the line) are dropped as they come;
    // left at the head of the next answer they would make it unreadable, and the answer to
    // each resend after it too.
    setFraming({.terminator = '\r', .notStored = QByteArray("\n\xFF"), .trimmedAtEnd = 2});
    setStepCount(HaakeProtocol::stepCount);
    sendStyle_ = {.eachByte = true, .pauseAfterByteMs = 20};
    answersBareNumbers();
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .waitAfterMs = 750,
                       .purgeOutputAfter = true, .purgeInputAfter = true};
    tipsMode_ = TipsMode::AtCreationOnly;

    CheckBox1 = new CheckBox(Panel3, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("H-Series"));
    // A model choice the window no longer offers.
    keepHidden(CheckBox1);

    commands_ = {.poll = &HaakeProtocol::pollCommand,
                 .setpoint = &HaakeProtocol::setpointCommand,
                 .setpointRange = HaakeProtocol::carriedSetpoints};
    FormCreate();
}

bool THaakeBathWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    return startsWithNumber(HaakeProtocol::valueText(reply));
}

void THaakeBathWindow::parseReply(int step, const QString& reply)
{
    const QString value = HaakeProtocol::valueText(reply);
    (step == 0 ? Label197 : Label199)->setCaption(value);
    storeReading(HaakeProtocol::rowOfStep(step), formatNumber(QStringLiteral("0.00"), readingFromReply(value)),
                 QStringLiteral("CEL"));
}

REGISTER_WINDOW_CLASS(THaakeBathWindow)
