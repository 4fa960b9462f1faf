#include "devices/blocks/techne_block_window.h"

#include "devices/blocks/techne_block_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/number_text.h"
#include "platform/records.h"

TTechneBlockWindow::TTechneBlockWindow()
    : SetpointSourceWindow(QStringLiteral("TTechneBlockWindow"), QStringLiteral("Techne Calibration Block"))
{
    modelTitle_ = QStringLiteral("Techne Block");
    // The flag word zeroed: no flow control, no line raised.
    serialSetup_ = {.line = {9600, 8, 'N', 1}};
    setFraming({.terminator = '\n', .trimmedAtEnd = 2});
    setStepCount(2);
    sendStyle_ = {.eachByte = true, .pauseAfterByteMs = 20};
    watchdogPolicy_ = {.action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    setpointPolicy_.kind = SetpointPolicy::Kind::SentByCycle;

    CheckBox1 = placed<CheckBox>(Panel3, "CheckBox1", "H-Series", {160, 12, 80, 17});
    // A model choice the window no longer offers.
    keepHidden(CheckBox1);
    FormCreate();
}

bool TTechneBlockWindow::hSeries() const
{
    return CheckBox1->checked();
}

QByteArray TTechneBlockWindow::pollCommand(int step)
{
    // A text that is empty, no number or too long: the temperature query, without a message.
    return TechneBlockProtocol::command(step, Edit1->text(), hSeries()).bytes;
}

void TTechneBlockWindow::parseReply(int step, const QString& reply)
{
    Q_UNUSED(step);
    const TechneBlockProtocol::Reply line = TechneBlockProtocol::parseReply(toWindows1252(reply), hSeries());
    if (line.row == 0)
        return;
    (line.row == 2 ? Label197 : Label199)->setCaption(line.text);
    storeReading(line.row, formatNumber(QStringLiteral("0.00"), line.value), QStringLiteral("CEL"));
}

bool TTechneBlockWindow::setpointCarried(const QString& text) const
{
    return !TechneBlockProtocol::command(1, text, hSeries()).setpointRefused;
}

REGISTER_WINDOW_CLASS(TTechneBlockWindow)
