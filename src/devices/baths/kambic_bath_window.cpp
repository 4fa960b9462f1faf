#include "devices/baths/kambic_bath_window.h"

#include "devices/baths/kambic_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/forms.h"

TKambicBathWindow::TKambicBathWindow()
    : SetpointSourceWindow(QStringLiteral("TKambicBathWindow"), QStringLiteral("Kambic Bath"),
                           startDeviceNames(QStringLiteral("Timer1")))
{
    setCaption(QStringLiteral("Kambic Bath"));
    modelTitle_ = QStringLiteral("Kambic Bath");
    Timer1 = pollTimer;
    // A port that does not open leaves the bath unpolled.
    startStopsTimers_ = true;
    serialSetup_ = {.line = {9600, 8, 'N', 1}, .raiseRts = true, .raiseDtr = true, .setQueueSizes = true};
    sendStyle_ = {.eachByte = true};
    // A reply is taken only whole, up to its line end; a part waits for the next tick.
    setFraming({.terminator = '\n', .trimmedAtEnd = 0});
    // A silent second keeps the readings and asks again.
    watchdogPolicy_ = {.action = TimeoutAction::MoveOn, .restartOnEmptyTick = true};
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .waitAfterMs = 500, .purgeInputAfter = true};
    logStyle_ = {.commands = TrafficLogStyle::Commands::None, .replies = TrafficLogStyle::Replies::Plain};
    tipsMode_ = TipsMode::AtCreationOnly;
    startLine_ = QStringLiteral("Starting Interface: ");

    addSettingsButton(frameNames().controlsPage);
    showControlsOnBarDoubleClick();
    // The creator writes the device name here; the headings keep the model's name.
    Label3 = placed<Label>(Notebook1->page(frameNames().controlsPage), QStringLiteral("Label3"), QString(), {16, 60, 260, 16});
    GroupBox1 = placed<GroupBox>(Notebook1->page(frameNames().controlsPage), QStringLiteral("GroupBox1"),
                                 QStringLiteral("Protocol / Firmware"), {16, 90, 200, 44});
    RadioButton1 = placed<RadioButton>(GroupBox1, QStringLiteral("RadioButton1"), QStringLiteral("New"), {12, 18, 60, 17});
    RadioButton2 = placed<RadioButton>(GroupBox1, QStringLiteral("RadioButton2"), QStringLiteral("Old"), {100, 18, 60, 17});
    RadioButton1->setChecked(true);

    commands_ = {.setpoint = &KambicProtocol::setpointCommand};
    FormCreate();
}

QByteArray TKambicBathWindow::pollCommand(int step)
{
    Q_UNUSED(step);
    return KambicProtocol::poll;
}

bool TKambicBathWindow::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    // "T=" or "Tm=": what comes before is the tail of something else. The echo of the poll
    // ("TXD") begins with a T too, and taken for an answer it would send a poll of its own.
    return reply.startsWith(QStringLiteral("T=")) || reply.startsWith(QStringLiteral("Tm="));
}

void TKambicBathWindow::parseReply(int step, const QString& reply)
{
    Q_UNUSED(step);
    // The marker alternates although both rows change together.
    const int marked = currentRow() == 1 ? 2 : 1;
    const auto format = RadioButton2->checked() ? KambicProtocol::ReplyFormat::Old : KambicProtocol::ReplyFormat::New;
    const KambicProtocol::Temperatures values = KambicProtocol::temperatures(reply, format);
    const QString units = QChar(0xB0) + QStringLiteral("C");
    storeReading(1, values.set, units);
    storeReading(2, values.measured, units);
    setCurrentRow(marked);
}

void TKambicBathWindow::replyTimedOut()
{
    trafficLog().add(QString());
    SetpointSourceWindow::replyTimedOut();
}

REGISTER_WINDOW_CLASS(TKambicBathWindow)
