#include "devices/blocks/wika_ctd9300_window.h"

#include "devices/blocks/wika_ctd9300_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/records.h"

namespace {

constexpr int frameGapMs = 100;
constexpr int trendEveryRecognized = 10;

}

TWIKACTD9300Window::TWIKACTD9300Window()
    : SetpointSourceWindow(QStringLiteral("TWIKACTD9300Window"), QStringLiteral("WIKA CTD9300 Block"),
                           startDeviceNames(QStringLiteral("CTD9300Timer")))
{
    modelTitle_ = QStringLiteral("WIKA CTD9300 Block");
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .raiseDtr = true, .setQueueSizes = true};
    setCompletion(ReplyCompletion::KnownLength);
    receiveBuffer().setLengthRule(&WikaCtd9300Protocol::replyLength);
    // A reply runs from its STX to its ETX: the tail of one whose start a purge took is no
    // reply, and bytes before an STX are noise.
    receiveBuffer().setReplyStart(WikaCtd9300Protocol::Stx);
    receiveBuffer().setCap(WikaCtd9300Protocol::replyLimit);
    setStepCount(1);
    CTD9300Timer->setInterval(100);
    sendStyle_.eachByte = true;
    // A silent well no longer holds the cycle until Start: the rows show it and the poll goes again.
    watchdogPolicy_ = {.action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    // O1, then the setpoint three times 100 ms apart; what the well says to them is dropped
    // before the next poll.
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .waitAfterMs = frameGapMs, .purgeInputAfter = true};
    logStyle_.commands = TrafficLogStyle::Commands::None;
    // Only a reply that holds a reading hands the rows over and counts towards the trend.
    handOverEveryReply_ = false;
    trendEvery_ = 0;
    tipsMode_ = TipsMode::AtCreationOnly;
    startLine_ = QStringLiteral("Starting Interface: ");
    // What the well says to "O1" is dropped: the first poll's answer is the first reading.
    startSequence_ = {.bytes = WikaCtd9300Protocol::remoteFrame(), .pauseMs = frameGapMs, .purgeAfter = true};

    Memo2 = new Memo(Memo1->parentWidget(), QStringLiteral("Memo2"));
    Memo2->setAlign(Align::Top);
    Memo2->setHeight(40);
    Memo2->setReadOnly(true);
    QWidget* settings = Notebook1->addPage(QStringLiteral("Settings"));
    useCorrections(settings, QStringLiteral("WIKA9300Coeffs.txt"), 16);
    addSettingsButton(frameNames().controlsPage);
    showControlsOnBarDoubleClick();
    FormCreate();
}

void TWIKACTD9300Window::prepareStart()
{
    SetpointSourceWindow::prepareStart();
    StringGrid1->setRowCount(3);
}

QByteArray TWIKACTD9300Window::pollCommand(int step)
{
    Q_UNUSED(step);
    return WikaCtd9300Protocol::pollFrame();
}

QString TWIKACTD9300Window::replyText(const QByteArray& bytes) const
{
    return WikaCtd9300Protocol::replyText(bytes);
}

bool TWIKACTD9300Window::byteRead(char byte)
{
    Q_UNUSED(byte);
    Memo2->setText(fromWindows1252(receiveBuffer().contents()));
    return true;
}

bool TWIKACTD9300Window::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    // An echo of "O1" or of a setpoint answers no poll; any other reply does, a reply the
    // well's readings are not in too: it is logged and the next poll goes out at once.
    return !WikaCtd9300Protocol::echoesCommand(reply);
}

void TWIKACTD9300Window::parseReply(int step, const QString& reply)
{
    Q_UNUSED(step);
    const WikaCtd9300Protocol::Reply values = WikaCtd9300Protocol::parseReply(reply);
    trafficLog().add(values.value);
    if (values.row == 0)
        return;
    storeReading(values.row, values.value, QStringLiteral("C"));
    if (!handOverReadings())
        return;
    if (++recognizedReplies_ >= trendEveryRecognized) {
        recognizedReplies_ = 0;
        addTrendPoint();
    }
}

SetpointCommand TWIKACTD9300Window::setpointCommand(const QString& text)
{
    const std::optional<QByteArray> frame = WikaCtd9300Protocol::setpointFrame(text);
    if (!frame)
        return SetpointCommand::refuse();
    trafficLog().add(QStringLiteral("New setpoint: ") + fromWindows1252(frame->mid(2, frame->size() - 3))
                     + QStringLiteral("  "));
    return {WikaCtd9300Protocol::remoteFrame(), false, {{*frame, frameGapMs}, {*frame, frameGapMs}, {*frame, frameGapMs}}};
}

void TWIKACTD9300Window::logReply(const QString& reply)
{
    trafficLog().add(reply);
}

bool TWIKACTD9300Window::setpointCarried(const QString& text) const
{
    return WikaCtd9300Protocol::setpointFrame(text).has_value();
}

REGISTER_WINDOW_CLASS(TWIKACTD9300Window)
