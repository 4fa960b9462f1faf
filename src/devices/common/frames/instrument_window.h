#pragma once

#include "devices/common/codecs/reply_values.h"
#include "devices/common/widgets/balloon_tip_window.h"
#include "devices/common/transports/instrument_connection.h"
#include "devices/common/engine/poll_cycle.h"
#include "devices/common/engine/poll_session.h"
#include "devices/common/engine/reply_framing.h"
#include "devices/common/engine/reply_watchdog.h"
#include "devices/common/engine/session_policies.h"
#include "devices/common/widgets/traffic_log.h"
#include "devices/common/widgets/trend_history.h"
#include "forms/form.h"
#include "services/setpoint_receiver.h"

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

// What the port-state label shows, after the port name.
struct PortStateTexts {
    QString open = QStringLiteral(" Port Open");
    QString closed = QStringLiteral(" Port Closed");
    QString failed = QStringLiteral(" Port Open FAILED");
    // The texts follow the port's name; false: they stand alone.
    bool afterPortName = true;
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
    // A command is logged as the text it was sent as, without the session's terminator.
    bool withoutTerminator = false;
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
class InstrumentWindow : public Form, public SetpointReceiver, protected PollSession::Owner {
    // First, so the settings the window names below are the session's.
    std::unique_ptr<PollSession> session_;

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
    void SendNextPollCommand();
    // Writes a command outside the step table, remembering it so its reply is read
    // by what asked; false when nothing could be sent (not running, not connected).
    bool SendCommand(const QByteArray& command, bool replyExpected = true);
    QByteArray lastRequest() const { return session_->lastRequest(); }
    bool awaitingReply() const { return session_->awaitingReply(); }
    // The poll timer's tick: the watchdog, then the waiting bytes into the receive buffer.
    virtual void pollTick();

    // ---- the step in flight
    // What the cycle has in flight belongs to one generation. Start, a restart after
    // silence and a channel-list rebuild end it: the reply it awaited is dropped, with
    // what of it was read or waits unread, and a step whose waits outlive its generation
    // stops there, so nothing it asked for is filed under a channel of the new one.
    int cycleGeneration() const { return session_->generation(); }
    void endCycleStep() { session_->endCycleStep(); }

    bool running() const { return session_->running(); }
    int pollStep() const { return session_->steps().step(); }
    InstrumentConnection& connection() { return session_->connection(); }
    // The serial port of a window on a serial line.
    SerialPort& port() { return session_->port(); }
    ReplyFraming& receiveBuffer() { return session_->framing(); }
    TrafficLog& trafficLog() override { return log_; }
    ReplyWatchdog& watchdog() { return session_->watchdog(); }
    PollSession& session() { return *session_; }
    const PollSession& session() const { return *session_; }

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
    // Tells every frame child captioned exactly "Datalogger" that the readings changed;
    // false when a collector closed this window meanwhile, so the caller must stop there.
    bool handOverReadings();
    // The Send handler: what the setpoint push and the setpoint dialog run after
    // writing the setpoint edit; it acts as the window's setpoint policy says.
    void Button8Click(QObject* sender = nullptr) override;
    // A refusal names the range of setpoints the command carries where it has one.
    std::optional<QString> setpointRefusal(const QString& text) const override;
    bool setpointPending() const { return session_->setpointPending(); }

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
    // The session's settings, under the names the windows set them by.
    SerialSetup& serialSetup_;
    SendStyle& sendStyle_;
    WatchdogPolicy& watchdogPolicy_;
    CycleOptions& cycle_;
    ReplyMatching& matching_;
    SetpointPolicy& setpointPolicy_;
    OpenFailureReport openFailure_ = OpenFailureReport::MessageText14;
    // The warning of OpenFailureReport::CannotOpenWarning.
    QString openFailureWarning_ = QStringLiteral("Cannot open serial port");
    PortStateTexts portStateTexts_;
    int readingRows_ = 2;          // rows logged from Start on and kept in the trend
    int trendEvery_ = 1;           // a trend point every n replies; 0 never
    // Every complete reply is handed to the datalogger; false: the window hands over
    // itself, after the replies that store a reading.
    bool handOverEveryReply_ = true;
    // The title panel names the page shown (" - Channel Data" ...); false: it keeps its text.
    bool titleNamesPage_ = true;
    // The bar buttons take their captions from the translatable table at creation; false:
    // they keep the window's own.
    bool barCaptionsFromTable_ = true;
    ReadingGridStyle gridStyle_;
    TrafficLogStyle logStyle_;
    TipsMode tipsMode_ = TipsMode::FrameToggled;
    // Written to the instrument when the window closes with its port open.
    QByteArray localModeCommand_;
    // The window's own timers, stopped when it closes.
    QList<Timer*> ownTimers_;
    // Start stops the poll timer and the window's own timers first, so a start that
    // cannot open the port leaves the cycle at rest.
    bool startStopsTimers_ = false;
    // A timer of the window's own (a pacing or switching timer), disabled until the
    // window enables it and stopped when the window closes.
    Timer* addOwnTimer(const QString& name, int intervalMs, std::function<void()> tick);
    void setFraming(const LineFraming& framing) { session_->framing().setLineFraming(framing); }
    void setCompletion(ReplyCompletion completion) { session_->framing().setCompletion(completion); }
    void setStepCount(int count) { session_->steps().setStepCount(count); }
    void setStepSkip(std::function<bool(int)> skip) { session_->steps().setSkip(std::move(skip)); }
    void setLogLimit(int lines, TrafficLog::Placement placement = TrafficLog::Placement::Append);
    // The trend keeps this many rows (a window whose channel list changes while it runs).
    void setTrendRows(int rows) { trend_.setRowCount(rows); }
    // A button of the window's own in the bar's button row, from `left`.
    Button* addBarButton(const QString& name, const QString& caption, int left, int width, std::function<void()> click);
    // A button never shown, whose handler other windows or the frame's tips button call.
    Button* addHiddenButton(const QString& name, std::function<void()> click);
    // The hidden "UnitLabel" and "ChannelLabel" the units dialog exchanges its choice through.
    void buildUnitsExchange();
    // What the connection opens: the port panel's port name, or a network window's address.
    QString connectionTarget() const override;
    // Makes the window talk through another connection (a TCP client) instead of its serial port.
    void useConnection(std::unique_ptr<InstrumentConnection> connection);

    // ---- variation points: the protocol
    // A protocol whose commands need nothing of the window is bound as data: its poll
    // command of a step and its setpoint command of a text (nothing built: refused).
    struct CommandBinding {
        QByteArray (*poll)(int step) = nullptr;
        std::optional<QByteArray> (*setpoint)(const QString& text) = nullptr;
        // The values that setpoint command carries, where a range of values limits it.
        std::optional<SetpointRange> setpointRange;
    };
    CommandBinding commands_;
    // The command of a step with its terminator; empty sends nothing.
    QByteArray pollCommand(int step) override { return commands_.poll ? commands_.poll(step) : QByteArray(); }
    // Handles a complete reply of a step (stores readings, diagnostic labels).
    void parseReply(int step, const QString& reply) override { Q_UNUSED(step); Q_UNUSED(reply); }
    // The reply text handed to parseReply and the log, from the bytes completion cut out.
    QString replyText(const QByteArray& bytes) const override;
    // Whether a complete reply has the form the step's request asks for. One that has not
    // (an answer to a set command, an echo) is logged and dropped: nothing is stored, the
    // step stays, and its answer is still awaited.
    bool replyFitsStep(int step, const QString& reply) const override
    {
        Q_UNUSED(step);
        Q_UNUSED(reply);
        return true;
    }
    // The answer to a request that had timed out, dropped unread.
    void lateReplyDropped(const QByteArray& bytes) override { logReply(replyText(bytes)); }
    // After a reply was parsed, handed over, trended and logged: what comes next.
    // By default the next step (when the step moves at reply) and its command.
    void continueAfterReply() override;
    // The setpoint command of the edit's text (Pending and Immediate policies).
    SetpointCommand setpointCommand(const QString& text) override
    {
        return commands_.setpoint ? SetpointCommand::from(commands_.setpoint(text)) : SetpointCommand{};
    }
    // Whether the setpoint command can carry the text (a plain decimal number), judged
    // without building, writing or logging anything: by default what the bound setpoint
    // command makes of it. A window that builds its command itself answers for it.
    virtual bool setpointCarried(const QString& text) const
    {
        return commands_.setpoint == nullptr || commands_.setpoint(text).has_value();
    }
    // The setpoints the command carries, where a range of values limits it.
    virtual std::optional<SetpointRange> carriedSetpoints() const { return commands_.setpointRange; }
    // The answer to a setpoint written in place of a read (logged like any reply).
    void setpointAnswered(const QString& answer) override { Q_UNUSED(answer); }
    // The edit's text for sending, or nothing when it is no plain decimal number (an
    // empty text aside): such a text is refused (reported once per text) and never sent.
    std::optional<QString> usableSetpointText() { return session_->usableSetpointText(); }
    // Reports MessageTexts entry 27 once for this text; shown when the current send is done.
    void refuseSetpoint(const QString& text) { session_->refuseSetpoint(text); }
    // Every byte read, after the receive buffer took it; false ends the reading
    // for this tick and the rest waits for the next.
    bool byteRead(char byte) override { Q_UNUSED(byte); return true; }
    void replyTimedOut() override { session_->timedOut(); }
    // TimeoutAction::Own.
    void restartAfterSilence() override {}
    // The rows silence shows as missing (watchdog policy): by default the rows read from
    // Start on.
    virtual std::vector<int> rowsMissingAfterSilence() const;
    // The grid's data rows whose log flag is set: rows not logged show no value at all.
    std::vector<int> loggedRows() const;
    // The rows of the instrument at one address, on a line that several share, that its
    // silence shows as missing: by default those of rowsMissingAfterSilence.
    virtual std::vector<int> rowsMissingAfterSilenceOf(int address) const
    {
        Q_UNUSED(address);
        return rowsMissingAfterSilence();
    }
    // Shows one of them as missing: -1000 under the units it had.
    virtual void showMissing(int row);
    // The channel list was built again. Outside a Start the step in flight ends, the
    // window's timers stop and, while the window polls, its cycle begins again at the
    // first channel of the new list (restartChannelCycle). A Start that builds its list
    // has ended its step already and begins its own cycle.
    void channelListRebuilt();
    virtual void restartChannelCycle() {}
    // Runs a restart the window makes on its own: a port that keeps failing to open
    // is reported once, not at every restart.
    void restartUnattended(const std::function<void()>& restart) { session_->restartUnattended(restart); }
    // Whether the start under way is such a restart (not the user's Start).
    bool restartIsUnattended() const { return session_->restartingByWatchdog(); }
    // Sends the command of the step last sent again.
    void resendLastCommand() { session_->resendLastStep(); }
    // Start step 1: trend rows, log flags and their flag texts.
    void prepareStart() override;
    // Once the connection is open and set up: first step, first command.
    void startCycle() override;
    void reportOpenFailure() override;
    void logCommand(const QByteArray& command) override;
    // A reply handled: hand-over, trend and log. A window whose own request is answered by
    // something that is no reading (a write's acknowledgement) leaves them out for it.
    void replyHandled(const QString& reply) override;
    void logReply(const QString& reply) override;
    void sendLocalModeCommand();
    // Writes bytes the way the window's send style says.
    // Writes bytes the way the window's send style says; false when the port took them
    // not (a line gone dead).
    bool writeCommand(const QByteArray& bytes) { return session_->writeCommand(bytes); }
    // Closes the connection as a failed line does: no timer runs on, the port state says closed.
    void closeConnection();
    // Writes the command of a poll step (by default once, as writeCommand does); gives back
    // how many copies of it went out.
    int writePollCommand(const QByteArray& command) override
    {
        writeCommand(command);
        return 1;
    }
    void advanceStep() { session_->steps().advance(); }
    void resetStep(int step = 0) { session_->steps().reset(step); }
    void setRunning(bool running) { session_->setRunning(running); }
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
    void setPortState(const QString& state);
    // The poll timer and the window's own timers.
    void stopOwnTimers();
    // The session's questions the window answers in one place.
    void restartWithStart() override { startClicked(); }
    void portStateChanged(PortState state) override;
    void markRowsMissing() override;
    void markAddressMissing(int address) override;
    void showRowsMissing(const std::vector<int>& rows);
    QString setpointText() const override;
    void showSetpointRefusal() override;
    void pollTimerEnabled(bool enabled) override;
    bool pollTimerRunning() const override;
    int pollIntervalMs() const override;

    InstrumentFrameNames names_;
    Panel* labelStrip_ = nullptr;
    TrafficLog log_;
    TrendHistory trend_;
    std::unique_ptr<BalloonTipWindow> tips_;
    double graphMin_ = 0;
    double graphMax_ = 100;
    int repliesSinceTrend_ = 0;
};
