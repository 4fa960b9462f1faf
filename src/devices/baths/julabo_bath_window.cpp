#include "devices/baths/julabo_bath_window.h"

#include "devices/baths/julabo_protocol.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/window_class_registration.h"
#include "forms/check_box.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/timer.h"
#include "platform/number_text.h"

#include <algorithm>

TJulaboBathWindow::TJulaboBathWindow()
    : SetpointSourceWindow(QStringLiteral("TJulaboBathWindow"), QStringLiteral("Julabo Calibration Bath"))
{
    modelTitle_ = QStringLiteral("Julabo Bath");
    serialSetup_.line = {4800, 7, 'E', 1};
    serialSetup_.raiseRts = true;
    // A byte no answer holds (0xFF: a glitch on the line) is dropped as it comes; glued to
    // the head of an answer it would make the answer unreadable.
    setFraming({.terminator = '\n', .notStored = QByteArray("\xFF"), .trimmedAtEnd = 2});
    setStepCount(JulaboProtocol::stepCount);
    watchdogPolicy_.action = TimeoutAction::MoveOn;
    BlockTimer->setInterval(200);

    CheckBox1 = new CheckBox(Panel3, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Circulator"));
    CheckBox1->setGeometry(160, 12, 90, 17);

    FormCreate();
}

QByteArray TJulaboBathWindow::pollCommand(int step)
{
    const std::optional<QString> setpoint = step == 1 ? usableSetpointText() : QString();
    const JulaboProtocol::Command command =
        JulaboProtocol::command(step, setpoint.value_or(QString()), CheckBox1->checked());
    if (command.setpointRefused)
        refuseSetpoint(Edit1->text());
    return command.bytes;
}

bool TJulaboBathWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    // Noise on the line holds what no answer does; an empty line answers nothing.
    const QStringView text = QStringView(reply).trimmed();
    if (text.isEmpty() || !isPlainReplyText(text))
        return false;
    // A query's answer that is no number is stored as the missing reading.
    return lastRequest().startsWith("in_") || !startsWithNumber(reply);
}

void TJulaboBathWindow::parseReply(int step, const QString& reply)
{
    const int row = JulaboProtocol::rowOfStep(step);
    if (row == 0)
        return;
    Label* diagnostic = step == 0 ? Label197 : Label199;
    diagnostic->setCaption(JulaboProtocol::diagnosticText(step, reply));
    storeReading(row, formatGeneral(readingFromReply(reply)));
}

bool TJulaboBathWindow::setpointCarried(const QString& text) const
{
    return !JulaboProtocol::command(1, text, CheckBox1->checked()).setpointRefused;
}

int TJulaboBathWindow::lateAnswerMsFor(const QByteArray& request) const
{
    return request.startsWith("out_") ? 0 : -1;
}

REGISTER_WINDOW_CLASS(TJulaboBathWindow)
