#include "devices/baths/hart7012_window.h"

#include "devices/baths/hart7012_protocol.h"
#include "devices/window_class_registration.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "platform/number_text.h"

// The diagnostic labels sit directly below the log, on no panel.
THart7012Window::THart7012Window()
    : SetpointSourceWindow(QStringLiteral("THart7012Window"), QStringLiteral("HART 7012 Bath"),
                           InstrumentFrameNames{.diagnosticsPanel = {}})
{
    modelTitle_ = QStringLiteral("HART 7012 Bath");
    serialSetup_.line = {9600, 8, 'N', 1};
    // A byte no answer holds (0xFF: a glitch on the line) is dropped as it comes; glued to
    // the head of an answer it would make the answer unreadable.
    setFraming({.terminator = '\n', .notStored = QByteArray("\0\r \xFF", 4), .trimmedAtEnd = 0});
    setStepCount(Hart7012Protocol::stepCount);
    cycle_ = {.advance = StepAdvance::AtSend, .startKeepsStep = true};
    // A lost reply no longer stops the cycle until Start: it is asked again.
    watchdogPolicy_ = {.action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    setpointPolicy_ = {.kind = SetpointPolicy::Kind::Pending, .stopTimer = false, .waitAfterMs = 100};
    trendEvery_ = 5;
    gridStyle_ = {.tickColumn = 6, .markerColumn = 5, .marker = ReadingGridStyle::Marker::PolledRow};
    logStyle_ = {.commands = TrafficLogStyle::Commands::None, .replies = TrafficLogStyle::Replies::TimeAppended};
    tipsMode_ = TipsMode::None;

    Button5->setCaption(QStringLiteral("Controls"));
    Button5->onClick = nullptr;
    Label3 = new Label(Panel3, QStringLiteral("Label3"));
    Label3->setCaption(QStringLiteral("9600, n,  8, 1"));
    Label3->setBounds(440, 12, 100, 16);
    StringGrid1->setDefaultColWidth(50);
    StringGrid1->setColWidths({50, 83, 49, 60, 58, 18, 17});

    commands_ = {.poll = &Hart7012Protocol::pollCommand};
    FormCreate();
}

SetpointCommand THart7012Window::setpointCommand(const QString& text)
{
    if (text.isEmpty())
        return {};
    return SetpointCommand::from(Hart7012Protocol::setpointCommand(text));
}

bool THart7012Window::replyFitsStep(int step, const QString& reply) const
{
    Q_UNUSED(step);
    return Hart7012Protocol::answers(reply, lastRequest());
}

void THart7012Window::parseReply(int step, const QString& reply)
{
    // The step moved on when the command went out: the reply is the previous step's.
    const Hart7012Protocol::Reading reading = Hart7012Protocol::parseReply(reply);
    showLastReply(reading.value);
    storeReading(step + 1, reading.value, reading.unit);
}


bool THart7012Window::setpointCarried(const QString& text) const
{
    return Hart7012Protocol::setpointCommand(text).has_value();
}

REGISTER_WINDOW_CLASS(THart7012Window)
