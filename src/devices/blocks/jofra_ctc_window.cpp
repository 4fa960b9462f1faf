#include "devices/blocks/jofra_ctc_window.h"

#include "devices/blocks/jofra_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace {

constexpr int pollAfterStartMs = 250;

// Each byte as "<" + its decimal value + ">", followed by `gap`.
QString byteList(const QByteArray& bytes, const QString& gap = {})
{
    QString text;
    for (char byte : bytes)
        text += QStringLiteral("<%1>").arg(quint8(byte)) + gap;
    return text;
}

}

TJofraCTCWindow::TJofraCTCWindow()
    : SetpointSourceWindow(QStringLiteral("TJofraCTCWindow"), QStringLiteral("Jofra Calibration Block"))
{
    modelTitle_ = QStringLiteral("Jofra Block");
    serialSetup_ = {.line = {9600, 8, 'N', 1}};
    // Only a raw EOT ends a frame; escaped bytes inside it do not.
    setCompletion(ReplyCompletion::KnownLength);
    receiveBuffer().setLengthRule(&JofraProtocol::frameLength);
    receiveBuffer().setCap(JofraProtocol::frameLimit);
    setStepCount(1);
    // Five seconds without a frame: the whole start again. A port that cannot be opened
    // is reported once and tried again quietly.
    watchdogPolicy_ = {.ms = 5000, .action = TimeoutAction::Restart, .silenceMarksRowsMissing = true};
    // Written at once, polling going on; the block's answer to it is no reading.
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Immediate, .stopTimer = false, .logCommand = true};
    localModeCommand_ = JofraProtocol::closeFrame();
    tipsMode_ = TipsMode::AtCreationOnly;
    startSequence_ = {.bytes = JofraProtocol::startFrame(), .pauseMs = pollAfterStartMs, .logged = true};

    Label3 = placed<Label>(Panel3, "Label3", "9600, n, 8, 1", {330, 14, 80, 16});
    FormCreate();
}

void TJofraCTCWindow::runStart()
{
    SetpointSourceWindow::runStart();
    // Not open: the watchdog tries the start again until the port can be opened.
    if (!running()) {
        watchdog().stamp();
        BlockTimer->setEnabled(true);
    }
}

QByteArray TJofraCTCWindow::pollCommand(int step)
{
    Q_UNUSED(step);
    return JofraProtocol::pollFrame();
}

QString TJofraCTCWindow::replyText(const QByteArray& bytes) const
{
    // Binary: every byte kept as it came.
    return QString::fromLatin1(bytes);
}

bool TJofraCTCWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    // The answer to a start or set-temperature frame (or any other), and a frame that fails
    // its check, are logged and dropped: the poll's answer is still awaited, so no second
    // poll goes out, and a line that only brings bad frames falls to the watchdog. A frame
    // of one value is the block's answer to the poll in place of the two values.
    const JofraProtocol::Frame frame = JofraProtocol::parseFrame(reply.toLatin1());
    return frame.verdict == JofraProtocol::Frame::Verdict::Accepted
           && (frame.command == JofraProtocol::Poll || frame.command == JofraProtocol::SingleValue);
}

void TJofraCTCWindow::parseReply(int step, const QString& reply)
{
    Q_UNUSED(step);
    const JofraProtocol::Frame frame = JofraProtocol::parseFrame(reply.toLatin1());
    if (const std::optional<float> single = JofraProtocol::singleValue(frame)) {
        // Its value is shown beside the log. It names neither row, and the block has
        // answered: the rows keep the setpoint and temperature of the last two-value frame.
        Label198->setCaption(JofraProtocol::valueText(*single));
        return;
    }
    const std::optional<JofraProtocol::Readings> values = JofraProtocol::readings(frame);
    // A poll's answer short of its two values stores nothing; the next poll asks again.
    if (!values)
        return;
    const QString a = JofraProtocol::valueText(values->setpoint);
    const QString b = JofraProtocol::valueText(values->block);
    Label197->setCaption(a);
    Label199->setCaption(b);
    storeReading(1, a);
    storeReading(2, b);
    Label196->setCaption(QStringLiteral("1"));
}

SetpointCommand TJofraCTCWindow::setpointCommand(const QString& text)
{
    double value = 0;
    if (!parseNumber(text, value))
        return SetpointCommand::refuse();
    const std::optional<QByteArray> data = JofraProtocol::setTemperatureData(value);
    if (!data)
        return SetpointCommand::refuse();
    const QByteArray unstuffed = JofraProtocol::unstuffedFrame(JofraProtocol::SetTemperature, *data);
    const QByteArray stuffed = JofraProtocol::stuffed(unstuffed);
    if (running()) {
        trafficLog().add(byteList(unstuffed + JofraProtocol::Eot, QStringLiteral(" ")));
        trafficLog().add(byteList(stuffed, QStringLiteral(" ")));
    }
    return {stuffed};
}

void TJofraCTCWindow::logCommand(const QByteArray& command)
{
    trafficLog().add(byteList(command));
}

void TJofraCTCWindow::logReply(const QString& reply)
{
    trafficLog().add(QStringLiteral("In: ") + timeText(Clock::now()));
    const QByteArray bytes = reply.toLatin1();
    trafficLog().add(byteList(bytes));
    if (JofraProtocol::parseFrame(bytes).verdict == JofraProtocol::Frame::Verdict::BadCrc)
        trafficLog().add(QStringLiteral("CRC error"));
}

bool TJofraCTCWindow::setpointCarried(const QString& text) const
{
    double value = 0;
    return parseNumber(text, value) && JofraProtocol::setTemperatureData(value).has_value();
}

REGISTER_WINDOW_CLASS(TJofraCTCWindow)
