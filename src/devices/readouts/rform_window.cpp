/*
 * Sets up a shared readout frame and the parts of the conversation that derived windows reuse. The
 * constructor fixes policies, labels and buttons but not the line format: talkInTextLines has to
 * be called for the CR LF commands and line framing to apply. Replies that are not blank reach
 * parseReply, which notes that one has come and passes it to lineReceived, where the derived
 * window takes over.
 */
#include "devices/readouts/rform_window.h"

#include "devices/common/engine/command_chain.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/panel.h"
#include "forms/timer.h"

namespace {

constexpr int remoteModeWaitMs = 400;
const QByteArray crLf = QByteArrayLiteral("\r\n");
constexpr int lineCapacity = 200;
// No answer for this long: the rows read as missing and the window asks again.
constexpr int silenceMs = 10000;

}

// Static because its result is passed to the base constructor, before this object is built.
InstrumentFrameNames RFormWindow::frameNames()
{
    InstrumentFrameNames n;
    n.interfaceButton = QStringLiteral("Button6");
    n.graphButton = QStringLiteral("Button2");
    n.removeButton = QStringLiteral("Button4");
    n.pollTimer = QStringLiteral("F200Timer");
    n.dropSetpointControls();
    return n;
}

RFormWindow::RFormWindow(const QString& className, const QString& title)
    : InstrumentWindow(className, frameNames())
{
    modelTitle_ = title;
    setpointPolicy_.kind = SetpointPolicy::Kind::None;
    serialSetup_.raiseRts = true;
    serialSetup_.setQueueSizes = true;
    gridStyle_.clickTogglesFlag = true;
    gridStyle_.setpointCell = false;
    gridStyle_.flagsKeptAcrossStart = true;
    logStyle_.commands = TrafficLogStyle::Commands::Plain;
    logStyle_.withoutTerminator = true;
    tipsMode_ = TipsMode::None;
    handOverEveryReply_ = false;
    // The instrument answers each request; silence asks again, the readings that stopped
    // coming shown as missing first.
    watchdogPolicy_ = {.ms = silenceMs, .action = TimeoutAction::Own, .silenceMarksRowsMissing = true};
    // A Start while a step is on its way leaves none of it running.
    startStopsTimers_ = true;

    Label196 = diagnosticLabel(0);
    Label197 = diagnosticLabel(1);
    Label198 = diagnosticLabel(2);
    Label199 = diagnosticLabel(3);
    Label200 = diagnosticLabel(4);
    Panel2->setCaption(title);
    pollTimer->setInterval(2000);
    interfaceButton->onClick = [this] { Button6Click(); };
    Button30 = addHiddenButton(QStringLiteral("Button30"), [this] { Button30Click(); });
    Button30->setCaption(QStringLiteral("Run"));
    Button5 = addHiddenButton(QStringLiteral("Button5"), {});
    Button5->setCaption(QStringLiteral("Controls"));
}

void RFormWindow::Button6Click()
{
    Notebook1->setActivePage(frameNames().dataPage);
    setTitle(QStringLiteral(" - Interface"));
}

void RFormWindow::talkInTextLines()
{
    session().settings().terminator = crLf;
    // Carries its own CR LF because it is stored as finished bytes, not as a text.
    localModeCommand_ = QByteArrayLiteral("SYSTEM:LOCAL") + crLf;
    // As CR alone also ends a line, a CR LF pair would otherwise yield an empty second line after
    // each reply.
    setFraming({.terminator = '\n', .alsoEnds = QByteArrayLiteral("\r"), .pairCountedOnce = true,
                .clearAbove = lineCapacity, .dropsWholeLongLine = true, .trimmedAtEnd = 1});
}

bool RFormWindow::SendCommand(const QString& text, bool replyExpected)
{
    return session().sendText(text, replyExpected);
}

// The chain puts 800 ms before the call of first, half of it after the remote command to give the
// instrument time to switch.
void RFormWindow::remoteModeThen(const std::function<void()>& first)
{
    CommandChain()
        .wait(remoteModeWaitMs)
        .send(QStringLiteral("SYSTEM:REMOTE"))
        .wait(remoteModeWaitMs)
        .call(first)
        .run(session());
}

bool RFormWindow::replyFitsStep(int, const QString& reply) const
{
    return !reply.isEmpty();
}

void RFormWindow::parseReply(int, const QString& reply)
{
    // Set before the hand-over, so lineReceived already sees replySeen() as true.
    replySeen_ = true;
    lineReceived(reply);
}
