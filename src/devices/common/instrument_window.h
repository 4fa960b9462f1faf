#pragma once

#include "devices/common/balloon_tip_window.h"
#include "devices/common/instrument_connection.h"
#include "devices/common/reply_framing.h"
#include "devices/common/poll_cycle.h"
#include "devices/common/reply_watchdog.h"
#include "devices/common/traffic_log.h"
#include "devices/common/trend_history.h"
#include "forms/form.h"
#include "logger/setpoint_receiver.h"

#include <QStringList>
#include <memory>
#include <vector>

class Button;
class ComboBox;
class Edit;
class Image;
class Label;
class Memo;
class Notebook;
class PaintBox;
class Panel;
class StringGrid;
class Timer;
struct GridDrawState;

// Names of the frame's components in one family of windows. The defaults are
// those of the bath and controller windows; an empty name leaves that component
// out (a window without a setpoint entry, without a current-row label ...).
struct InstrumentFrameNames {
    QString titlePanel = QStringLiteral("Panel2");
    QString notebook = QStringLiteral("Notebook1");
    QString bar = QStringLiteral("Panel3");
    QString portPanel = QStringLiteral("Panel1");
    QString startButton = QStringLiteral("Button1");
    QString interfaceButton = QStringLiteral("Button7");   // shows the reading grid
    QString graphButton = QStringLiteral("Button2");
    QString removeButton = QStringLiteral("Button4");
    QString log = QStringLiteral("Memo1");
    QString diagnosticsPanel = QStringLiteral("Panel5");
    QStringList diagnosticLabels = {QStringLiteral("Label196"), QStringLiteral("Label197"),
                                    QStringLiteral("Label198"), QStringLiteral("Label199"),
                                    QStringLiteral("Label200")};
    // One of the diagnostic labels, or a name of its own (built on the diagnostics panel).
    QString currentRowLabel = QStringLiteral("Label196");
    QString grid = QStringLiteral("StringGrid1");
    QString graphPanel = QStringLiteral("Panel4");
    QString paintBox = QStringLiteral("PaintBox1");
    QString rangeLabel = QStringLiteral("Label1");
    QString rangeBox = QStringLiteral("ComboBox1");
    QString decimalsLabel = QStringLiteral("Label10");
    QString decimalsBox = QStringLiteral("ComboBox4");
    QString maxLabel = QStringLiteral("Label8");
    QString maxEdit = QStringLiteral("Edit4");
    QString minLabel = QStringLiteral("Label9");
    QString minEdit = QStringLiteral("Edit5");
    QString applyButton = QStringLiteral("Button3");
    QString setpointLabel = QStringLiteral("Label2");
    QString setpointEdit = QStringLiteral("Edit1");
    QString sendButton = QStringLiteral("Button8");
    QString markerImage = QStringLiteral("Image1");
    QString tickImage = QStringLiteral("Image2");
    QString setImage = QStringLiteral("Image3");
    QString pollTimer = QStringLiteral("BlockTimer");
    // A label showing whether the port is open (" Port Open", " Port Closed"); empty: none.
    QString portStateLabel;

    // Families that take no setpoint have no "Controls" page.
    void dropSetpointControls()
    {
        for (QString* name : {&controlsPage, &setpointLabel, &setpointEdit, &sendButton})
            name->clear();
    }

    QString interfacePage = QStringLiteral("Interface");
    QString dataPage = QStringLiteral("User Data");
    QString graphPage = QStringLiteral("Graph");
    QString controlsPage = QStringLiteral("Controls");
};

// How a command goes out.
struct SendStyle {
    bool eachByte = false;        // one driver write per byte
    int pauseAfterByteMs = 0;     // blocking pause after each byte (with eachByte)
    bool purgeBefore = false;     // both driver queues purged first
    // Only the input queue purged first: what came unasked is dropped, while a command
    // written just before (still on its way out) is not.
    bool purgeInputBefore = false;
};

// What happens when the instrument has been silent for the watchdog time.
enum class TimeoutAction {
    None,      // no watchdog: the cycle waits until Start
    MoveOn,    // clear the buffer, next step, send it
    Resend,    // log "Restarted: ", clear the buffer, send the same step again
    Restart,   // log "Restarted: ", clear the buffer, the full start
    Own,       // log "Restarted: ", clear the buffer, the window's restartAfterSilence()
};

// The reply watchdog of a window.
struct WatchdogPolicy {
    qint64 ms = 10000;
    TimeoutAction action = TimeoutAction::MoveOn;
    bool stampedBySends = true;      // every poll command stamps it (SendCommand says for itself)
    bool stampedByReplies = false;   // every complete reply stamps it
    // Armed at Start and quiet once the first byte has been read.
    bool onlyUntilFirstRead = false;
    // Armed only while a command that expects a reply is unanswered.
    bool onlyWhileAwaiting = false;
    // A tick that finds no byte logs "Interface re-starting in: " and the time left
    // (outside the log's line limit).
    bool countdownLines = false;
    // A tick that finds no byte runs the time-out action at once.
    bool restartOnEmptyTick = false;
    // Purge both driver queues before the time-out action.
    bool purgeOnTimeout = false;
    // Silence shows -1000 in the reading rows (handed over) before the action, so
    // readings that stopped coming never look live to a running test.
    bool silenceMarksRowsMissing = false;
};

// When the poll step moves on.
enum class StepAdvance {
    AtReply,      // a complete reply moves to the next step and sends it
    AtSend,       // the send routine moves on right after writing the command
    BeforeSend,   // the send routine moves on, then writes the command of the new step
};

struct CycleOptions {
    StepAdvance advance = StepAdvance::AtReply;
    bool startKeepsStep = false;   // Start goes on with the step where it was
    // The poll timer stops at each tick and starts again when the next request goes out,
    // so the instrument has a whole interval to answer, however long the tick took.
    bool timerStopsAtTick = false;
};

// How replies are matched to the requests that asked for them.
struct ReplyMatching {
    // A request is answered only by what arrives after it: the driver's input and the
    // receive buffer are emptied before each request, and what is left of a tick once a
    // reply has sent the next request is dropped. So at most one request goes out per tick.
    bool requestStartsClean = false;
    // After a time-out the unanswered request may still be answered this long after it
    // was sent. Meanwhile no other request goes out, and an answer that comes is logged
    // and dropped: replies that carry nothing of their request (Modbus reads) are never
    // matched to the wrong one. 0: a time-out ends the request.
    int lateAnswerMs = 0;
};

// How a setpoint typed into the setpoint edit reaches the instrument.
struct SetpointPolicy {
    enum class Kind {
        SentByCycle,   // every cycle sends the edit; Send does nothing
        Pending,       // Send raises a flag; the next send routine writes the setpoint first
        Immediate,     // Send writes the setpoint at once
        None,          // the window takes no setpoint
    };
    Kind kind = Kind::SentByCycle;
    bool stopTimer = true;           // the poll timer stops for the write
    int pauseBeforeMs = 0;           // blocking pause before the write
    bool purgeInputBefore = false;
    bool needsRunning = true;        // Immediate: nothing is written while not running
    int waitAfterMs = 0;             // after the write
    bool pumpWhileWaiting = false;   // the wait processes events (other windows go on)
    bool purgeOutputAfter = false;
    bool purgeInputAfter = false;
    QString logText;                 // a fixed log line for the write, outside the line limit
    bool logCommand = false;         // the command logged like a poll command
    bool restartCycleAfter = false;  // Immediate: step 0 and its command after the write
    // Pending: the setpoint waits until the instrument has answered since its start, and
    // the window's own restarts keep it, so a write is never lost to a silent instrument.
    bool keptUntilAnswered = false;
};

// A setpoint command built from the edit's text.
struct SetpointCommand {
    QByteArray bytes;        // empty and not refused: nothing to write
    bool refused = false;    // not a number, or too long: MessageTexts entry 27, not sent
    static SetpointCommand refuse() { return {{}, true}; }
    // A built command, or a refusal where none could be built.
    static SetpointCommand from(const std::optional<QByteArray>& built)
    {
        return built ? SetpointCommand{*built} : refuse();
    }
};

// What the port-state label shows, after the port name.
struct PortStateTexts {
    QString open = QStringLiteral(" Port Open");
    QString closed = QStringLiteral(" Port Closed");
    QString failed = QStringLiteral(" Port Open FAILED");
};

// How a window reports a port that cannot be opened.
enum class OpenFailureReport {
    MessageText14,     // information box with MessageTexts entry 14
    CannotOpenWarning, // warning "Cannot open serial port"; port state "<port> Port Open FAILED"
};

// How the reading grid marks its rows.
struct ReadingGridStyle {
    int tickColumn = 5;     // the log-flag tick, over the "TRUE"/"FALSE" text
    int markerColumn = 6;   // the current-row marker
    enum class Marker { CurrentRowLabel, PolledRow, AllRows, None };
    Marker marker = Marker::CurrentRowLabel;
    // The current-row label counts rows from 0 instead of 1.
    bool zeroBasedCurrentRow = false;
    // The column whose click rewrites (or toggles) the log flag, and the column that
    // holds the "TRUE"/"FALSE" text the datalogger reads.
    int flagColumn = 5;
    int flagTextColumn = 5;
    bool clickTogglesFlag = false;
    // Start keeps the flags the user set instead of logging the first rows.
    bool flagsKeptAcrossStart = false;
    // Rows whose flag a click never changes (logged for good).
    std::vector<int> forcedRows;
    // Cell (1,1) is the setpoint cell: drawn with the "Set" picture, opens the setpoint dialog.
    bool setpointCell = true;
    // Column 2 shows the units with a small picture and opens the units dialog.
    bool unitsCell = false;
};

// How the traffic log shows the commands sent and the replies received.
struct TrafficLogStyle {
    enum class Commands {
        Stamped,   // command + 12 spaces + time, within the line limit
        Plain,     // prefix + command, within the line limit
        Noted,     // prefix + command, outside the line limit
        None,
    };
    enum class Replies {
        Stamped,        // reply + 12 spaces + time
        TimeAppended,   // reply directly followed by the time
        Plain,
    };
    Commands commands = Commands::Stamped;
    QString commandPrefix;
    Replies replies = Replies::Stamped;
};

// When the frame's tips button reaches the window's balloon tips.
enum class TipsMode {
    FrameToggled,      // at creation and whenever the frame's tips button is clicked
    AtCreationOnly,    // built at creation when tips are on, kept until the window closes
    None,
};

// The frame, connection, poll cycle, reading grid, trend graph and balloon tips
// every instrument window shares. A window class (usually through its family
// layer) builds this frame with its own component names, sets its variation data
// in its constructor, adds its own components and ends its constructor with
// FormCreate(). Its protocol lives in pollCommand() and parseReply(); every other
// step of the cycle is a hook for the windows that depart from it.
class InstrumentWindow : public Form, public SetpointReceiver {
public:
    InstrumentWindow(const QString& className, const InstrumentFrameNames& names = {});
    ~InstrumentWindow() override;

    // ---- the frame, by role (null where the window has no such component)
    Panel* titlePanel = nullptr;
    Notebook* notebook = nullptr;
    Panel* bar = nullptr;
    Panel* portPanel = nullptr;
    Button* startButton = nullptr;
    Button* interfaceButton = nullptr;
    Button* graphButton = nullptr;
    Button* removeButton = nullptr;
    Memo* logMemo = nullptr;
    Panel* diagnosticsPanel = nullptr;
    QList<Label*> diagnosticLabels;
    Label* currentRowLabel = nullptr;
    Label* portStateLabel = nullptr;
    StringGrid* grid = nullptr;
    Panel* graphPanel = nullptr;
    PaintBox* graphBox = nullptr;
    ComboBox* rangeBox = nullptr;
    ComboBox* decimalsBox = nullptr;
    Edit* maxEdit = nullptr;
    Edit* minEdit = nullptr;
    Button* applyButton = nullptr;
    Edit* setpointEdit = nullptr;
    Button* sendButton = nullptr;
    Image* markerImage = nullptr;
    Image* tickImage = nullptr;
    Image* setImage = nullptr;
    Timer* pollTimer = nullptr;
    Label* unitLabel = nullptr;      // the units dialog's exchange labels, where the window has them
    Label* channelLabel = nullptr;

    const InstrumentFrameNames& frameNames() const { return names_; }
    // A label of the diagnostics row by its place (0 for the first), or null.
    Label* diagnosticLabel(int index) const { return diagnosticLabels.value(index); }

    // ---- creation and closing
    // The width a window is laid out for: what the start leaves right of the interface
    // window on any screen (the backdrop's 366 pixels and 50 more, less the gap of 1 and
    // the frame's 4). Creation gives the window the space it really has.
    static constexpr int designedWidth = 411;
    // The bar's buttons, the frame's and a window's own: five stand in one row.
    static constexpr int barButtonWidth = 75;
    // The shared creation steps: colours, position, captions, height, shown,
    // range preset, grid columns, tips. Runs once, at the end of the window's constructor.
    void FormCreate();
    void FormClose(CloseAction& action);

    // ---- pages and titles
    // The model title the title panel texts begin with.
    virtual QString modelTitle() const { return modelTitle_; }
    void showDataPage();        // interface button: "User Data", " - Channel Data"
    void showGraphPage();       // graph button: "Graph", " - Channel Graph"
    void showInterfacePage();   // port panel: "Interface", " - Interface"
    void setTitle(const QString& suffix);
    // Start button: the start, then the " - Interface" title.
    virtual void startClicked();
    // Remove: asks MessageTexts entry 15, closes on Yes.
    void removeClicked();

    // ---- connection and poll cycle
    // The start routine: prepares rows and flags, opens the connection named by the
    // port panel (the previous one closed first) and begins the cycle. A port that
    // can't be opened is reported and the window stays idle.
    virtual void runStart();
    // Sends the command of the current step while running (a pending setpoint first),
    // logs it, stamps the send time and enables the poll timer.
    virtual void SendNextPollCommand();
    // Writes a command outside the step table, remembering it so its reply is read
    // by what asked; false when nothing could be sent (not running, not connected).
    bool SendCommand(const QByteArray& command, bool replyExpected = true);
    QByteArray lastRequest() const { return lastRequest_; }
    bool awaitingReply() const { return awaitingReply_; }
    // The poll timer's tick: the watchdog, then the waiting bytes into the receive buffer.
    virtual void pollTick();

    bool running() const { return running_; }
    int pollStep() const { return steps_.step(); }
    InstrumentConnection& connection();
    // The serial port of a window on a serial line.
    SerialPort& port() { return serial_.port(); }
    ReplyFraming& receiveBuffer() { return framing_; }
    TrafficLog& trafficLog() { return log_; }
    ReplyWatchdog& watchdog() { return watchdog_; }

    // ---- reading grid and hand-over
    // One flag per row (index 0 unused): the datalogger takes rows whose flag text reads "TRUE".
    std::vector<bool> RowLogFlags;
    bool rowLogged(int row) const;
    // Column 1 := value text, column 2 := units, columns 3 and 4 := time and date;
    // the current-row label names the row; what changed of the grid repaints.
    void storeReading(int row, const QString& valueText, const QString& unitsText = {});
    void setCurrentRow(int row);
    // The row the current-row label names, 0 when none.
    int currentRow() const;
    // CollectDeviceReadings of every frame child captioned exactly "Datalogger".
    void handOverReadings();
    // The Send handler: what the setpoint push and the setpoint dialog run after
    // writing the setpoint edit; it acts as the window's setpoint policy says.
    void Button8Click(QObject* sender = nullptr) override;
    bool setpointPending() const { return setpointPending_; }

    // Grid handlers. A stored reading repaints the cells written, the marker and the
    // log-flag columns; a window whose cells show more of its state repaints them
    // (grid->invalidateCell, invalidateRow) when that state changes.
    virtual void gridDrawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter& painter);
    virtual void gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void gridMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void notebookMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void showHintOf(QWidget* control);

    // ---- trend history and graph
    const TrendHistory& trendHistory() const { return trend_; }
    double graphMin() const { return graphMin_; }
    double graphMax() const { return graphMax_; }
    // Shifts in column 1 of every grid row (-1000 for empty or no number) and repaints.
    void addTrendPoint();
    // Draws the graph of the trend history in a box of the given size.
    void PaintTrendGraph(QPainter& painter, const QSize& size);
    void rangePresetChanged();   // range box
    void applyRange();           // Apply: MessageTexts entry 16 unless Max > Min
    void labelFormatChanged();   // decimals box

    // ---- balloon tips
    struct TipTool {
        QWidget* control;
        QString text;
    };
    // The eight tips of the pattern on this window's grid, port panel, interface,
    // remove, start and graph buttons, traffic log and graph panel.
    std::vector<TipTool> standardTips() const;
    virtual std::vector<TipTool> balloonTipTable() const { return standardTips(); }
    void BuildBalloonTips();
    // Builds the tips while the frame's tips button reads "Hide Tips", else destroys them.
    void toggleBalloonTips();
    const BalloonTipWindow* balloonTips() const { return tips_.get(); }
    TipsMode tipsMode() const { return tipsMode_; }

protected:
    // ---- variation points: data, set in the window's constructor
    QString modelTitle_;
    SerialSetup serialSetup_;
    SendStyle sendStyle_;
    WatchdogPolicy watchdogPolicy_;
    CycleOptions cycle_;
    ReplyMatching matching_;
    SetpointPolicy setpointPolicy_;
    OpenFailureReport openFailure_ = OpenFailureReport::MessageText14;
    PortStateTexts portStateTexts_;
    int readingRows_ = 2;          // rows logged from Start on and kept in the trend
    int trendEvery_ = 1;           // a trend point every n replies; 0 never
    // Every complete reply is handed to the datalogger; false: the window hands over
    // itself, after the replies that store a reading.
    bool handOverEveryReply_ = true;
    // The title panel names the page shown (" - Channel Data" ...); false: it keeps its text.
    bool titleNamesPage_ = true;
    ReadingGridStyle gridStyle_;
    TrafficLogStyle logStyle_;
    TipsMode tipsMode_ = TipsMode::FrameToggled;
    // Written to the instrument when the window closes with its port open.
    QByteArray localModeCommand_;
    // The window's own timers, stopped when it closes.
    QList<Timer*> ownTimers_;
    // A timer of the window's own (a pacing or switching timer), disabled until the
    // window enables it and stopped when the window closes.
    Timer* addOwnTimer(const QString& name, int intervalMs, std::function<void()> tick);
    void setFraming(const LineFraming& framing) { framing_.setLineFraming(framing); }
    void setCompletion(ReplyCompletion completion) { framing_.setCompletion(completion); }
    void setStepCount(int count) { steps_.setStepCount(count); }
    void setStepSkip(std::function<bool(int)> skip) { steps_.setSkip(std::move(skip)); }
    void setLogLimit(int lines, TrafficLog::Placement placement = TrafficLog::Placement::Append);
    // The trend keeps this many rows (a window whose channel list changes while it runs).
    void setTrendRows(int rows) { trend_.setRowCount(rows); }
    // The hidden "UnitLabel" and "ChannelLabel" the units dialog exchanges its choice through.
    void buildUnitsExchange();
    // What the connection opens: the port panel's port name, or a network window's address.
    virtual QString connectionTarget() const;
    // Makes the window talk through another connection (a TCP client) instead of its serial port.
    void useConnection(std::unique_ptr<InstrumentConnection> connection);
    // Opens the window's connection outside a start, a serial port with this setup
    // rather than the window's own (a probe for the protocol the instrument speaks).
    bool openConnectionWith(const SerialSetup& setup);

    // ---- variation points: the protocol
    // The command of a step with its terminator; empty sends nothing.
    virtual QByteArray pollCommand(int step) { Q_UNUSED(step); return {}; }
    // Handles a complete reply of a step (stores readings, diagnostic labels).
    virtual void parseReply(int step, const QString& reply) { Q_UNUSED(step); Q_UNUSED(reply); }
    // The reply text handed to parseReply and the log, from the bytes completion cut out.
    virtual QString replyText(const QByteArray& bytes) const;
    // Whether a complete reply has the form the step's request asks for. One that has not
    // (an answer to a set command, an echo) is logged and dropped: nothing is stored, the
    // step stays, and its answer is still awaited.
    virtual bool replyFitsStep(int step, const QString& reply) const
    {
        Q_UNUSED(step);
        Q_UNUSED(reply);
        return true;
    }
    // The answer to a request that had timed out, dropped unread.
    virtual void lateReplyDropped(const QByteArray& bytes);
    // After a reply was parsed, handed over, trended and logged: what comes next.
    // By default the next step (when the step moves at reply) and its command.
    virtual void continueAfterReply();
    // The setpoint command of the edit's text (Pending and Immediate policies).
    virtual SetpointCommand setpointCommand(const QString& text) { Q_UNUSED(text); return {}; }
    // The edit's text for sending, or nothing when it is no plain decimal number (an
    // empty text aside): such a text is refused (reported once per text) and never sent.
    std::optional<QString> usableSetpointText();
    // Reports MessageTexts entry 27 once for this text; shown when the current send is done.
    void refuseSetpoint(const QString& text);
    // Every byte read, after the receive buffer took it; false ends the reading
    // for this tick and the rest waits for the next.
    virtual bool byteRead(char byte) { Q_UNUSED(byte); return true; }
    virtual void replyTimedOut();
    // TimeoutAction::Own.
    virtual void restartAfterSilence() {}
    // Runs a restart the window makes on its own: a port that keeps failing to open
    // is reported once, not at every restart.
    void restartUnattended(const std::function<void()>& restart);
    // Whether the start under way is such a restart (not the user's Start).
    bool restartIsUnattended() const { return restartingByWatchdog_; }
    // The request last sent may still be answered (once more, when it went out twice):
    // the next request waits for that answer as for one that comes after a time-out.
    void awaitLateAnswer();
    // Sends the command of the step last sent again.
    void resendLastCommand();
    // Start step 1: trend rows, log flags and their flag texts.
    virtual void prepareStart();
    // Once the connection is open and set up: first step, first command.
    virtual void startCycle();
    virtual void reportOpenFailure();
    virtual void logCommand(const QByteArray& command);
    virtual void logReply(const QString& reply);
    virtual void sendLocalModeCommand();
    // Writes bytes the way the window's send style says.
    void writeCommand(const QByteArray& bytes);
    // Writes the command of a poll step (by default as writeCommand does).
    virtual void writePollCommand(const QByteArray& command) { writeCommand(command); }
    void advanceStep() { steps_.advance(); }
    void resetStep(int step = 0) { steps_.reset(step); }
    void setRunning(bool running) { running_ = running; }
    // A reply has been handled: counts towards the next trend point.
    void trendAfterReply();
    void resetTrendPace() { repliesSinceTrend_ = 0; }
    // The value a grid row enters the trend with.
    virtual double trendValue(int row) const;
    // The log-flag cell of a data row was clicked.
    virtual void flagCellClicked(int row);
    virtual bool markerOnRow(int row) const;
    // The units cell of a channel row was clicked (units-cell grids).
    virtual void unitsCellClicked(int row);

private:
    void buildFrame();
    void buildGraphControls(QWidget* controls);
    // Lays the bar's controls out for the window's width (at creation, once the width is known).
    void arrangeBar();
    void fitGridColumns();
    void drawPictures();
    void completeReply(const QByteArray& bytes);
    void connectionBytesArrived();
    // Feeds bytes read at once to the receive buffer; false when the rest were dropped
    // because a reply sent the next request meanwhile.
    bool feedBytes(const QByteArray& bytes);
    // Empties the driver's input and the receive buffer before a request.
    void startRequestClean();
    void requestWritten(bool replyExpected);
    // The request that has just timed out may still be answered for a while.
    void noteLateRequest();
    // A tick while a request that timed out may still be answered.
    void tickWhileLate(int queued);
    // A request that timed out may still be answered: the next one waits.
    bool lateAnswerPossible() const;
    void writePendingSetpoint();
    void writeSetpointNow();
    // The command of the edit's text; none when the text is refused (reported) or
    // gives nothing to write.
    std::optional<QByteArray> setpointBytes();
    void writeSetpoint(const QByteArray& command);
    void showSetpointRefusal();
    void setPortState(const QString& state);
    bool watchdogArmed() const;

    InstrumentFrameNames names_;
    Panel* labelStrip_ = nullptr;
    SerialConnection serial_;
    std::unique_ptr<InstrumentConnection> network_;
    ReplyFraming framing_;
    PollCycle steps_;
    ReplyWatchdog watchdog_;
    TrafficLog log_;
    TrendHistory trend_;
    std::unique_ptr<BalloonTipWindow> tips_;
    double graphMin_ = 0;
    double graphMax_ = 100;
    bool running_ = false;
    bool inTick_ = false;
    bool inSend_ = false;
    bool writingSetpoint_ = false;
    bool setpointPending_ = false;
    bool firstByteRead_ = false;
    bool awaitingReply_ = false;
    QByteArray lastRequest_;
    QByteArray unread_;   // read from the port but left for the next tick
    int requestsWritten_ = 0;
    qint64 requestSentMs_ = -1;   // monotonic time of the last request awaiting a reply
    qint64 lateUntilMs_ = 0;      // a request that timed out may be answered until then; 0: none
    bool lateAnswerCame_ = false; // then the next request waits for a tick with nothing
    bool sendHeld_ = false;       // the cycle's next send waits for that
    QString refusedSetpoint_;
    bool refusalToShow_ = false;
    // Counts starts and setpoint restarts: a reply handled across one must not send again.
    int cycleGeneration_ = 0;
    int lastSentStep_ = 0;
    int repliesSinceTrend_ = 0;
    // A failed restart by the watchdog is reported once, not at every time-out.
    bool openFailureShown_ = false;
    bool restartingByWatchdog_ = false;
};
