/*
 * Carries an instrument window through its life: construction, placing, start, polling, setpoints
 * and closing. The window is the owner of a PollSession. Clicks and timer ticks are passed to the
 * session, while other methods here log commands and replies, mark rows as missing and show the
 * state of the port. Many controls are optional, so their pointers are tested before use.
 * FormCreate has to follow the constructor, because it places and shows what the constructor
 * built.
 */
#include "devices/common/frames/instrument_window.h"

#include "devices/common/frames/instrument_window_host.h"
#include "devices/common/transports/port_open_failures.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

// Shows the lines of a memo to the traffic log.
class MemoLog : public TrafficLog::Lines {
public:
    explicit MemoLog(Memo* memo) : memo_(memo) {}
    // With no memo the log counts as empty and the other calls do nothing, so a window without a
    // log page can be logged to like any other.
    int count() const override { return memo_ ? memo_->lines().count() : 0; }
    void clear() override
    {
        if (memo_)
            memo_->lines().clear();
    }
    void append(const QString& line) override
    {
        if (memo_)
            memo_->lines().add(line);
    }
    void insertFirst(const QString& line) override
    {
        if (memo_)
            memo_->lines().insert(0, line);
    }

private:
    // A QPointer turns null when the memo is destroyed, so a line logged while the window is being
    // torn down is dropped instead of reaching a dead control.
    QPointer<Memo> memo_;
};

QString currentText(const TextEntry& entry)
{
    return entry.current;
}

}

// One host for the whole program, made at the first call and returned by reference so that its
// hooks can be filled in. A hook may be left unset, so the callers test each one before calling
// it.
InstrumentWindowHost& instrumentWindowHost()
{
    static InstrumentWindowHost host;
    return host;
}

// The session is made first because the members after it are initialised from its settings. C++
// initialises members in the order the class declares them, so session_ has to stay declared ahead
// of those.
InstrumentWindow::InstrumentWindow(const QString& className, const InstrumentFrameNames& names)
    : Form(className),
      session_(std::make_unique<PollSession>(static_cast<PollSession::Owner&>(*this))),
      serialSetup_(session_->settings().serial),
      sendStyle_(session_->settings().exchange.send),
      watchdogPolicy_(session_->settings().cycle.watchdog),
      cycle_(session_->settings().cycle.options),
      matching_(session_->settings().exchange.matching),
      setpointPolicy_(session_->settings().cycle.setpoint),
      names_(names)
{
    setBorderless(true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The frame has to come first: the pictures go into the images it makes, and the log writes to
    // its memo.
    buildFrame();
    drawPictures();
    log_.setLines(std::make_unique<MemoLog>(logMemo));
    onClose = [this](CloseAction& action) { FormClose(action); };
    // A second window started on this port is told which window has it.
    port().setHolder([this] { return QStringLiteral("the window ") + caption(); });
}

InstrumentWindow::~InstrumentWindow() = default;
void InstrumentWindow::setLogLimit(int lines, TrafficLog::Placement placement)
{
    log_.setLimit(lines);
    log_.setPlacement(placement);
}

// ---------------------------------------------------------------- creation and closing

void InstrumentWindow::FormCreate()
{
    const InstrumentWindowHost& host = instrumentWindowHost();
    if (titlePanel && host.panelColour)
        titlePanel->setColor(host.panelColour());
    if (host.formColour)
        setColor(host.formColour());
    // One pixel is left between the interface window and this one. Without that hook the window
    // starts at the left edge.
    setLeft(host.interfaceWindowWidth ? host.interfaceWindowWidth() + 1 : 0);
    setTop(0);
    // Entries 67 to 70 are the captions for interface, remove, start and graph, which is not the
    // order of the buttons on the bar.
    if (barCaptionsFromTable_) {
        if (interfaceButton)
            interfaceButton->setCaption(currentText(DynamicCaptions[67]));
        if (removeButton)
            removeButton->setCaption(currentText(DynamicCaptions[68]));
        if (startButton)
            startButton->setCaption(currentText(DynamicCaptions[69]));
        if (graphButton)
            graphButton->setCaption(currentText(DynamicCaptions[70]));
    }
    if (host.childWindowHeight)
        setHeight(host.childWindowHeight());
    // The window has no border to move or size it by: it takes the space right of the
    // interface window, and what stands by its width (the bar, the graph's scale) follows.
    if (host.childAreaWidth && host.childAreaWidth() - left() > 0)
        setWidth(host.childAreaWidth() - left());
    // This waits for the final width, since the wrapping depends on the bar's right edge.
    arrangeBar();
    // A window that moved the labels elsewhere leaves their strip empty.
    if (labelStrip_ && labelStrip_->findChildren<QWidget*>().isEmpty())
        labelStrip_->setVisible(false);
    show();
    if (rangeBox)
        rangeBox->setItemIndex(0);
    if (decimalsBox)
        decimalsBox->setItemIndex(0);
    // Called directly, so the range in force matches the item selected above whether or not
    // selecting it raised onChange.
    rangePresetChanged();
    if (grid) {
        // The two picture columns are made exactly as wide as their pictures.
        if (tickImage)
            grid->setColWidth(gridStyle_.tickColumn, tickImage->width());
        if (markerImage)
            grid->setColWidth(gridStyle_.markerColumn, markerImage->width());
        fitGridColumns();
    }
    if (tipsMode_ != TipsMode::None)
        toggleBalloonTips();
    // Most ticks find nothing to read; those of all windows share the program's wake-ups.
    if (pollTimer)
        pollTimer->setCoarse(true);
    // Reaches the timers registered up to now; one added after FormCreate keeps its own precision.
    for (Timer* timer : ownTimers_)
        timer->setCoarse(true);
}

void InstrumentWindow::FormClose(CloseAction& action)
{
    // The timers stop before anything else is taken down, so no tick starts new work in a window
    // that is closing.
    stopOwnTimers();
    if (instrumentWindowHost().deleteOwnTreeNode)
        instrumentWindowHost().deleteOwnTreeNode(*this);
    // This has to come before the session is stopped, since the command is sent only while the
    // connection is open.
    sendLocalModeCommand();
    session_->stop();
    action = CloseAction::Free;
}

// Makes a timer that stands still until something enables it. Being in ownTimers_ is what lets
// stopOwnTimers halt it with the poll timer, so a timer made in another way would go on ticking
// after a close.
Timer* InstrumentWindow::addOwnTimer(const QString& name, int intervalMs, std::function<void()> tick)
{
    auto* timer = new Timer(this, name);
    timer->setEnabled(false);
    timer->setInterval(intervalMs);
    timer->onTimer = std::move(tick);
    ownTimers_ << timer;
    return timer;
}

void InstrumentWindow::sendLocalModeCommand()
{
    // An empty command means there is none to send for this window.
    if (!localModeCommand_.isEmpty() && connection().isOpen())
        writeCommand(localModeCommand_);
}

// ---------------------------------------------------------------- pages and titles

void InstrumentWindow::setTitle(const QString& suffix)
{
    // Windows whose title does not name the page keep the caption they have.
    if (titlePanel && titleNamesPage_)
        titlePanel->setCaption(modelTitle() + suffix);
}

void InstrumentWindow::showDataPage()
{
    if (notebook)
        notebook->setActivePage(names_.dataPage);
    setTitle(QStringLiteral(" - Channel Data"));
}

void InstrumentWindow::showGraphPage()
{
    if (notebook)
        notebook->setActivePage(names_.graphPage);
    setTitle(QStringLiteral(" - Channel Graph"));
}

void InstrumentWindow::showInterfacePage()
{
    if (notebook)
        notebook->setActivePage(names_.interfacePage);
    setTitle(QStringLiteral(" - Interface"));
}

void InstrumentWindow::startClicked()
{
    runStart();
    setTitle(QStringLiteral(" - Interface"));
}

void InstrumentWindow::removeClicked()
{
    const DialogButton answer =
        dialogs().question(currentText(MessageTexts[15]), {DialogButton::Yes, DialogButton::No});
    // Any answer but Yes leaves the window and its polling as they are.
    if (answer == DialogButton::Yes)
        close();
}

// ---------------------------------------------------------------- connection and poll cycle

void InstrumentWindow::useConnection(std::unique_ptr<InstrumentConnection> connection)
{
    // The session takes over ownership of the connection; the window keeps no pointer of its own.
    session_->useConnection(std::move(connection));
}

QString InstrumentWindow::connectionTarget() const
{
    // The port panel's caption is itself the target, so changing the caption changes the port
    // named in the failure reports. Without the panel the target is empty.
    return portPanel ? portPanel->caption() : QString();
}

void InstrumentWindow::prepareStart()
{
    trend_.setRowCount(readingRows_);
    // The flags are indexed by grid row, counted from 1, so one entry more than there are rows is
    // needed. Four rows give the minimum of 9 entries, twelve rows give 13.
    const std::size_t size = std::max<std::size_t>(9, std::size_t(readingRows_) + 1);
    // Either the flags start afresh with all reading rows on, or the choices made before this
    // start are kept. A first start has none to keep and takes the fresh set.
    if (!gridStyle_.flagsKeptAcrossStart || RowLogFlags.empty()) {
        RowLogFlags.assign(size, false);
        for (int row = 1; row <= readingRows_; ++row)
            RowLogFlags[std::size_t(row)] = true;
    }
    // Kept flags only ever grow. Going from 9 entries to 13 adds rows 9 to 12 switched off, and
    // fewer rows cut nothing away.
    RowLogFlags.resize(std::max(RowLogFlags.size(), size), false);
    // These rows are on after every start, whatever was kept for them. Row 0 and rows past the end
    // are skipped.
    for (int row : gridStyle_.forcedRows)
        if (row > 0 && std::size_t(row) < RowLogFlags.size())
            RowLogFlags[std::size_t(row)] = true;
    if (grid) {
        // The column repeats the flags as text, so it is written only after the forced rows have
        // been set.
        for (int row = 1; row <= readingRows_; ++row)
            grid->setCell(gridStyle_.flagTextColumn, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        grid->invalidate();
    }
}

void InstrumentWindow::pollTimerEnabled(bool enabled)
{
    if (pollTimer)
        pollTimer->setEnabled(enabled);
}

bool InstrumentWindow::pollTimerRunning() const
{
    return pollTimer && pollTimer->enabled();
}

int InstrumentWindow::pollIntervalMs() const
{
    // Zero stands for a window without a poll timer.
    return pollTimer ? pollTimer->interval() : 0;
}

void InstrumentWindow::runStart()
{
    if (startStopsTimers_)
        stopOwnTimers();
    // Reset before the session starts, so the new run does not carry on the pace of the last one.
    resetTrendPace();
    session_->start();
}

void InstrumentWindow::setPortState(const QString& state)
{
    // The state is joined to the port's name with nothing between them, so a text shown after the
    // name has to bring its own space.
    if (portStateLabel)
        portStateLabel->setCaption((portPanel && portStateTexts_.afterPortName ? portPanel->caption() : QString()) + state);
}

void InstrumentWindow::portStateChanged(PortState state)
{
    switch (state) {
    case PortState::Open:
        setPortState(portStateTexts_.open);
        return;
    case PortState::Closed:
        setPortState(portStateTexts_.closed);
        return;
    case PortState::Failed:
        setPortState(portStateTexts_.failed);
        return;
    }
}

void InstrumentWindow::reportOpenFailure()
{
    // A watchdog restart that keeps failing reports once, not at every time-out.
    if (!session_->openFailureToReport())
        return;
    // The log tells it after whatever the start logged; the box under its own text.
    const QString where = connectionTarget();
    log_.addBeyondLimit(PortOpenFailures::logLine(where, port()));
    // The log line above is written every time this point is reached, whereas the box comes up
    // only when boxDue allows it for this target. The second kind also sets the port state to
    // failed, with or without a box.
    switch (openFailure_) {
    case OpenFailureReport::MessageText14:
        if (PortOpenFailures::boxDue(where))
            dialogs().information(PortOpenFailures::boxText(currentText(MessageTexts[14]), where, port()));
        return;
    case OpenFailureReport::CannotOpenWarning:
        portStateChanged(PortState::Failed);
        if (PortOpenFailures::boxDue(where))
            dialogs().warning(PortOpenFailures::boxText(openFailureWarning_, where, port()));
        return;
    }
}

void InstrumentWindow::startCycle()
{
    // A cycle starts again at step 0 unless the window's options let it go on from the step it had
    // reached.
    if (!cycle_.startKeepsStep)
        session_->steps().reset(0);
    // Stamped before the first poll goes out, so the watchdog measures from this start and not
    // from something in the run before.
    session_->watchdog().stamp();
    SendNextPollCommand();
}

void InstrumentWindow::SendNextPollCommand()
{
    session_->sendNext();
}

bool InstrumentWindow::SendCommand(const QByteArray& command, bool replyExpected)
{
    return session_->send(command, replyExpected);
}

void InstrumentWindow::pollTick()
{
    session_->tick();
}

void InstrumentWindow::logCommand(const QByteArray& command)
{
    const QByteArray& end = session_->settings().terminator;
    // The terminator is cut off only when the command ends with the whole of it. With CR LF as the
    // terminator, "A" CR LF is logged as "A", while "A" CR is logged unchanged.
    const bool chopped = logStyle_.withoutTerminator && !end.isEmpty() && command.endsWith(end);
    const QString text = logStyle_.commandPrefix + fromWindows1252(chopped ? command.chopped(end.size()) : command);
    switch (logStyle_.commands) {
    case TrafficLogStyle::Commands::Stamped:
        log_.addStamped(text);
        return;
    case TrafficLogStyle::Commands::Plain:
        log_.add(text);
        return;
    case TrafficLogStyle::Commands::Noted:
        log_.addBeyondLimit(text);
        return;
    case TrafficLogStyle::Commands::None:
        return;
    }
}

void InstrumentWindow::logReply(const QString& reply)
{
    switch (logStyle_.replies) {
    case TrafficLogStyle::Replies::Stamped:
        log_.addStamped(reply);
        return;
    case TrafficLogStyle::Replies::TimeAppended:
        // The time follows the reply directly, with no separator added.
        log_.add(reply + timeText(Clock::now()));
        return;
    case TrafficLogStyle::Replies::Plain:
        log_.add(reply);
        return;
    }
}

QString InstrumentWindow::replyText(const QByteArray& bytes) const
{
    // Read as Windows-1252, so a byte above 127 still shows as a character: 0xB0 becomes the
    // degree sign.
    return fromWindows1252(bytes);
}

void InstrumentWindow::replyHandled(const QString& reply)
{
    // With this option on, readings that are not handed over end the work here, and the reply
    // reaches neither the trend nor the log. With it off, nothing is handed over at this point.
    if (handOverEveryReply_ && !handOverReadings())
        return;
    trendAfterReply();
    logReply(reply);
}

void InstrumentWindow::continueAfterReply()
{
    // The step moves on before the next poll is sent, so that poll already belongs to the new
    // step. With any other setting the step is left alone here.
    if (cycle_.advance == StepAdvance::AtReply)
        session_->steps().advance();
    SendNextPollCommand();
}

void InstrumentWindow::markRowsMissing()
{
    showRowsMissing(rowsMissingAfterSilence());
}

void InstrumentWindow::markAddressMissing(int address)
{
    showRowsMissing(rowsMissingAfterSilenceOf(address));
}

void InstrumentWindow::showRowsMissing(const std::vector<int>& rows)
{
    // All the rows are marked first and handed over once, so the receiver gets them together and
    // not a set that is half old.
    for (int row : rows)
        showMissing(row);
    handOverReadings();
}

void InstrumentWindow::showMissing(int row)
{
    // A missing value takes the same way as a real reading. The text in column 2 is read back and
    // passed in again, so only the value changes.
    storeReading(row, formatGeneral(missingReading), grid ? grid->cells(2, row) : QString());
}

std::vector<int> InstrumentWindow::rowsMissingAfterSilence() const
{
    std::vector<int> rows;
    // Silence counts against all reading rows, from 1 up to readingRows_; row 0 is never among
    // them.
    for (int row = 1; row <= readingRows_; ++row)
        rows.push_back(row);
    return rows;
}

std::vector<int> InstrumentWindow::loggedRows() const
{
    std::vector<int> rows;
    // Bounded by the grid's rows and not by readingRows_, so logged rows beyond the readings are
    // included. Without a grid the list is empty.
    for (int row = 1; grid && row < grid->rowCount(); ++row)
        if (rowLogged(row))
            rows.push_back(row);
    return rows;
}

void InstrumentWindow::stopOwnTimers()
{
    // The poll timer is not in ownTimers_, so it has to be stopped separately.
    if (pollTimer)
        pollTimer->setEnabled(false);
    for (Timer* timer : ownTimers_)
        timer->setEnabled(false);
}

void InstrumentWindow::channelListRebuilt()
{
    // While the session is starting its cycle, the rebuilding belongs to that start, and
    // restarting here would interfere with it.
    if (session_->startingCycle())
        return;
    // No answer to the list before is filed in the rows of this one.
    session_->endAllAsked();
    // Requests still waiting to be asked were made for the old list too, so they go as well.
    session_->dropUnasked();
    // Stopped even if the window is not running, so the return below leaves no timer ticking for
    // the old list.
    stopOwnTimers();
    if (!running() || !connection().isOpen())
        return;
    // Gives the restarted cycle the watchdog's full time, without the time spent on the old list.
    session_->watchdog().stamp();
    restartChannelCycle();
}

void InstrumentWindow::closeConnection()
{
    // Unlike FormClose, this sends no local mode command and leaves the window open.
    stopOwnTimers();
    session_->stop();
}

// ---------------------------------------------------------------- setpoints

QString InstrumentWindow::setpointText() const
{
    return setpointEdit ? setpointEdit->text() : QString();
}

void InstrumentWindow::showSetpointRefusal()
{
    // Shown as the window sends, long after the text was typed, maybe while another
    // window is in front: the box says which instrument, as the setpoint dialog's does.
    dialogs().information(currentText(MessageTexts[27]) + QLatin1Char('\n') + caption());
}

std::optional<QString> InstrumentWindow::setpointRefusal(const QString& text) const
{
    // No text returned means the setpoint can be sent. Otherwise the result is the whole sentence
    // to show.
    if (setpointCarried(text))
        return std::nullopt;
    const QString refused = text + QStringLiteral(" cannot be sent: ");
    // Without a range there are no limits to quote, so the sentence names the command instead.
    const std::optional<SetpointRange> range = carriedSetpoints();
    if (!range)
        return refused + QStringLiteral("the setpoint command of ") + caption() + QStringLiteral(" has no room for it.");
    // Both limits are written with as many decimals as the command carries: 2 gives the picture
    // "0.00", and 0 gives plain "0".
    const QString picture = range->decimals > 0 ? QStringLiteral("0.") + QString(range->decimals, QLatin1Char('0'))
                                                : QStringLiteral("0");
    return refused + caption() + QStringLiteral(" takes setpoints from ") + formatNumber(picture, range->lowest)
        + QStringLiteral(" to ") + formatNumber(picture, range->highest) + QLatin1Char('.');
}

void InstrumentWindow::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    // The click only files a request with the session; the text in the edit is not read here.
    session_->setpointRequested();
}
