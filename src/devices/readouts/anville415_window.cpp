#include "devices/readouts/anville415_window.h"

#include "devices/readouts/anville_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/radio_button.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"
#include "platform/waits.h"

namespace {

constexpr int beforeFirstRequestMs = 400;
constexpr int betweenRequestsMs = 100;

InstrumentFrameNames anvilleNames()
{
    InstrumentFrameNames n;
    n.interfaceButton = QStringLiteral("Button6");
    n.pollTimer = QStringLiteral("AnvilleTimer");
    // Every logged row is the current one: no label names a row.
    n.currentRowLabel.clear();
    n.dropSetpointControls();
    return n;
}

} // namespace

TAnville415Window::TAnville415Window()
    : SetpointSourceWindow(QStringLiteral("TAnville415Window"), QStringLiteral("Anville"), anvilleNames())
{
    setFraming({.terminator = '\r', .notStored = QByteArray(1, '\0'), .clearAbove = 190, .clearBeforeStoring = true,
                .trimmedAtEnd = 2});
    // A lost line no longer stops the datalogger until Start: the request goes out
    // again, and the rows read -1000 meanwhile.
    watchdogPolicy_ = {.ms = 10000, .action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    handOverEveryReply_ = false;
    cycle_ = {.pauseAfterReplyMs = betweenRequestsMs, .pauseBlocks = true};
    gridStyle_.marker = ReadingGridStyle::Marker::None;
    gridStyle_.setpointCell = false;
    gridStyle_.clickTogglesFlag = true;
    tipsMode_ = TipsMode::None;

    Button6 = interfaceButton;
    Button7 = nullptr;
    AnvilleTimer = BlockTimer;
    AnvilleTimer->setInterval(100);
    // A line of sixteen channels is wider than any window: it is cut at the bar's edge.
    Label2 = placed<Label>(Panel3, "Label2", QString(), {160, 12, 240, 16});
    Label2->setAutoSize(false);
    Label3 = placed<Label>(Panel3, "Label3", QString(), {160, 28, 120, 16});
    // Carries the instrument's key for the window's code.
    keepHidden(Label3);
    auto* type = placed<GroupBox>(Panel3, "GroupBox1", "Type", {470, 4, 60, 70});
    auto* channels = placed<GroupBox>(Panel3, "GroupBox2", "Channels", {534, 4, 60, 70});
    RadioButton1 = placed<RadioButton>(type, "RadioButton1", "4x0", {6, 18, 50, 17});
    RadioButton2 = placed<RadioButton>(type, "RadioButton2", "4x5", {6, 40, 50, 17});
    RadioButton3 = placed<RadioButton>(channels, "RadioButton3", "8", {6, 18, 50, 17});
    RadioButton4 = placed<RadioButton>(channels, "RadioButton4", "16", {6, 40, 50, 17});
    // Choices of a model the window no longer offers: never shown, kept disabled.
    for (GroupBox* group : {type, channels}) {
        keepHidden(group);
        group->setEnabled(false);
    }
    FormCreate();
}

QString TAnville415Window::modelTitle() const
{
    return Label3->caption();
}

int TAnville415Window::channels() const
{
    return RadioButton3->checked() ? 8 : 16;
}

void TAnville415Window::prepareStart()
{
    readingRows_ = channels();
    serialSetup_ = {.line = AnvilleProtocol::lineSettings(RadioButton2->checked()), .raiseRts = true,
                    .setQueueSizes = true};
    SetpointSourceWindow::prepareStart();
}

void TAnville415Window::startCycle()
{
    sleepMs(beforeFirstRequestMs);
    SetpointSourceWindow::startCycle();
}

QByteArray TAnville415Window::pollCommand(int)
{
    return AnvilleProtocol::request(channels());
}

void TAnville415Window::logCommand(const QByteArray& command)
{
    trafficLog().add(QString::fromLatin1(command.trimmed()));
}

QString TAnville415Window::replyText(const QByteArray& bytes) const
{
    // The instrument ends its lines with CR alone, the request with CR LF: an echo of the
    // request leaves its LF at the head of the reading after it, which must still be read.
    qsizetype from = 0;
    while (from < bytes.size() && bytes.at(from) == '\n')
        ++from;
    return SetpointSourceWindow::replyText(bytes.mid(from));
}

bool TAnville415Window::replyFitsStep(int, const QString& line) const
{
    return AnvilleProtocol::isReadingLine(line);
}

void TAnville415Window::replyRefused(const QString& line)
{
    Label2->setCaption(line);
    logReply(line);
}

void TAnville415Window::parseReply(int, const QString& line)
{
    Label2->setCaption(line);
    const QStringList fields = AnvilleProtocol::channelFields(line);
    const QChar separator = localeFormats().decimalSeparator;
    for (int row = 1; row < StringGrid1->rowCount(); ++row)
        storeReading(row, AnvilleProtocol::valueText(fields.value(row - 1), separator));
    handOverReadings();
}

REGISTER_WINDOW_CLASS(TAnville415Window)
