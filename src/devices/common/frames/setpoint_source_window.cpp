/*
 * Extends the instrument window for devices that take a setpoint, with extras that a derived
 * window switches on one by one. A start click goes to the base or straight to runStart, depending
 * on the name of the start button. When the cycle starts, startCycle first logs a line and writes
 * a wake-up sequence if the window has set them, then hands over to the base. Setpoint corrections
 * are optional too: with no group made, a typed value passes unchanged. speakEiBisynchOrModbus
 * sets line, timer and reply framing together for the protocol found.
 */
#include "devices/common/frames/setpoint_source_window.h"

#include "devices/common/engine/command_chain.h"
#include "devices/common/codecs/modbus_rtu.h"
#include "devices/common/transports/protocol_detection.h"
#include "devices/common/widgets/setpoint_correction_group.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/panel.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace {

Button* hiddenBarButton(Panel* bar, const QString& name, int left, std::function<void()> click)
{
    auto* button = new Button(bar, name);
    button->setBounds(left, 8, 17, 25);
    keepHidden(button);
    button->onClick = std::move(click);
    return button;
}

}

// The constructor recognises this kind of window by the name `Button9` alone, so the text here and
// the one compared there must stay the same.
InstrumentFrameNames SetpointSourceWindow::startDeviceNames(const QString& pollTimer)
{
    InstrumentFrameNames names;
    names.startButton = QStringLiteral("Button9");
    names.pollTimer = pollTimer;
    return names;
}

SetpointSourceWindow::SetpointSourceWindow(const QString& className, const QString& title,
                                           const InstrumentFrameNames& names)
    : InstrumentWindow(className, names), startsDevice_(names.startButton == QLatin1String("Button9"))
{
    // The one start button goes by one of two names and the other pointer is null, so code shared
    // by both kinds of window must test before using either.
    Button1 = startsDevice_ ? nullptr : startButton;
    Button9 = startsDevice_ ? startButton : nullptr;
    // Windows replace these two with their own, or none.
    Panel5 = diagnosticsPanel;
    Button7 = interfaceButton;
    // These are copies of the base's pointers, unlike the reference members; a label put in place
    // later does not show up here by itself.
    Label196 = diagnosticLabel(0);
    Label197 = diagnosticLabel(1);
    Label198 = diagnosticLabel(2);
    Label199 = diagnosticLabel(3);
    Label200 = diagnosticLabel(4);
    // This reaches the timer pollTimer points to now. Timers later handed to
    // speakEiBisynchOrModbus do not get the interval from here.
    BlockTimer->setInterval(1000);
    Panel2->setCaption(title);
    Button30 = hiddenBarButton(Panel3, QStringLiteral("Button30"), 560, [this] { Button30Click(); });
    Button5 = hiddenBarButton(Panel3, QStringLiteral("Button5"), 580, [this] { Button5Click(); });
}

void SetpointSourceWindow::answersBareNumbers()
{
    // Replaces the whole policy and leaves the time at its default, so a window that wants another
    // time sets it after this call.
    watchdogPolicy_ = {.action = TimeoutAction::Resend, .silenceMarksRowsMissing = true};
    matching_.answersNameNoQuestion = true;
}

void SetpointSourceWindow::showLastReply(const QString& text)
{
    for (Label* label : {Label197, Label198, Label200})
        label->setCaption(QString());
    Label199->setCaption(text);
}

void SetpointSourceWindow::startClicked()
{
    if (startsDevice_)
        runStart();
    else
        InstrumentWindow::startClicked();
}

QString SetpointSourceWindow::modelTitle() const
{
    // The caption is read at each call, so a label whose text changes later changes the title with
    // it.
    return modelTitleLabel_ ? modelTitleLabel_->caption() : InstrumentWindow::modelTitle();
}

Label* SetpointSourceWindow::modelTitleLabel(const QString& caption, const QString& name)
{
    modelTitleLabel_ = placed<Label>(Notebook1->page(frameNames().controlsPage), name, caption, {16, 60, 260, 16});
    return modelTitleLabel_;
}

// Defined here because the header only declares SetpointCorrectionGroup, and the unique_ptr needs
// the complete type to delete it.
SetpointSourceWindow::~SetpointSourceWindow() = default;

void SetpointSourceWindow::startCycle()
{
    // The time is joined on directly, so startLine_ has to bring its own separating space.
    if (!startLine_.isEmpty())
        trafficLog().add(startLine_ + timeText(Clock::now()));
    if (!startSequence_.bytes.isEmpty()) {
        if (startSequence_.logged)
            logCommand(startSequence_.bytes);
        CommandChain chain;
        // The purge comes after the pause so that it also drops what the instrument said during
        // it. With pauseMs 200 and purgeAfter set, the order is write, 200 ms wait, input dropped,
        // base cycle.
        chain.write(startSequence_.bytes).wait(startSequence_.pauseMs);
        if (startSequence_.purgeAfter)
            chain.purgeInput();
        // A start or close meanwhile has begun its own cycle, and the chain ends there.
        chain.call([this] { InstrumentWindow::startCycle(); }).run(session());
        // The chain's last call starts the base's cycle; falling through would start it a second
        // time.
        return;
    }
    InstrumentWindow::startCycle();
}

void SetpointSourceWindow::addSettingsButton(const QString& page)
{
    settingsPage_ = page;
    Button10 = placed<Button>(Panel3, QStringLiteral("Button10"), QStringLiteral("Settings"), {352, 42, barButtonWidth, 25});
    Button10->onClick = [this] { Button10Click(); };
}

void SetpointSourceWindow::Button10Click()
{
    Notebook1->setActivePage(settingsPage_);
    setTitle(QStringLiteral(" - Settings"));
}

void SetpointSourceWindow::showControlsOnBarDoubleClick()
{
    Panel3->onDblClick = [this] { Panel3DblClick(); };
}

void SetpointSourceWindow::Panel3DblClick()
{
    Notebook1->setActivePage(frameNames().controlsPage);
}

void SetpointSourceWindow::useCorrections(QWidget* page, const QString& fileName, int top)
{
    corrections_ = std::make_unique<SetpointCorrectionGroup>(page, fileName, 16, top);
    // Loaded at once, so that corrected() has the file's coefficients from the first setpoint on.
    corrections_->LoadCoefficients();
}

double SetpointSourceWindow::corrected(double typed) const
{
    return corrections_ ? corrections_->coefficients().corrected(typed) : typed;
}

// The exact comparison works because corrected() returns the typed value itself where there is no
// group. Typed 100 and written 100 give an empty note, 100 and 101 give one naming 101, and no
// written value gives the first text. The leading space lets a caller append the note to a
// sentence.
QString SetpointSourceWindow::correctionNote(double typed, std::optional<double> written)
{
    if (!written)
        return QStringLiteral(" The setpoint correction gives no value for it.");
    if (*written == typed)
        return {};
    return QStringLiteral(" The setpoint correction makes it ") + formatGeneral(*written) + QLatin1Char('.');
}

Button* SetpointSourceWindow::hiddenButton(const QString& name, std::function<void()> click)
{
    auto* button = new Button(Panel3, name);
    keepHidden(button);
    button->onClick = std::move(click);
    return button;
}

void SetpointSourceWindow::speakEiBisynchOrModbus(bool modbus, Timer* eiTimer, Timer* modbusTimer)
{
    // The setup is replaced whole in both cases, so for EI-Bisynch the RTS and queue settings fall
    // back to their defaults.
    serialSetup_ = modbus ? SerialSetup{.line = ProtocolDetection::modbusLine, .raiseRts = true, .setQueueSizes = true}
                          : SerialSetup{.line = ProtocolDetection::eiBisynchLine};
    sendStyle_.eachByte = modbus;
    // BlockTimer is a reference to pollTimer and follows it. Neither timer is started or stopped
    // here.
    pollTimer = modbus ? modbusTimer : eiTimer;
    // Modbus readings make a trend point every tenth, counted by the window.
    trendEvery_ = modbus ? 0 : 1;
    if (modbus) {
        setCompletion(ReplyCompletion::KnownLength);
        // A reply begins with the address of the slave asked: noise on the line, the request's
        // own echo and a frame of another function (a write's late echo) are dropped as they
        // come, so none of them stands for the answer the request is still awaiting.
        receiveBuffer().setLengthRule(
            [this](const QByteArray& sofar) { return ModbusRtu::answerFrameLength(sofar, lastRequest()); });
    } else {
        // A reply starts at its STX wherever that comes; a late ACK before it is no reply.
        setCompletion(ReplyCompletion::StxEtxCheck);
        receiveBuffer().setLoneAnswers(false);
        receiveBuffer().setCap(190);
    }
}
