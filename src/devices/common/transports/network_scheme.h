#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class Button;
class NetworkConnection;
class Panel;
class PollSession;
class QWidget;
class RadioButton;
class Timer;
class TrafficLog;
struct WatchdogPolicy;

// How a window reaches its instrument over TCP, composed by every network window: the
// address file beside the executable and the "Set IP Address" dialog that writes it, the
// status panel with its progress dots, the connect watchdog, the one-shot pause before
// each request, the step that follows every read event, and reconnecting a dropped line.
//
// Two watchdogs take turns. From Start the connect watchdog watches the connecting (dots
// on the status panel); once the instrument has answered, the session's reply watchdog
// (replyPhasePolicy) watches the replies. So an instrument that never connects and one
// that connects and falls silent are told apart: the first ends in the connect time-out's
// action, the second in "Restarted: ", its rows shown missing and the line reconnected.
class NetworkScheme {
public:
    // What the connect watchdog does when its time is up.
    enum class ConnectTimeout {
        ShowFailed,   // "Connection Failed" in red; the attempt goes on
        // One Start again with the unit-address button ticked (red); once ticked, nothing
        // further until the user starts.
        RetryOnce,
    };
    // What ends the connect watchdog.
    enum class ConnectedAt { Connect, FirstRead };

    struct Options {
        QString addressFile;      // its name; the file lies beside the executable
        QString defaultAddress;   // when there is no file
        // The instrument's port, read at every Start (tests move it).
        std::function<int()> port;
        QString statusName = QStringLiteral("Panel1a");
        QRect statusBounds{8, 4, 300, 20};
        QString idleStatus;       // the status panel before the first Start
        QString addressButtonName = QStringLiteral("Button1");   // "Set IP Address"
        QRect addressButtonBounds{90, 42, 90, 25};
        QColor progressColour = Qt::red;
        QString connectTimerName = QStringLiteral("Timer2");
        int connectTimeoutMs = 10000;
        ConnectedAt connectedAt = ConnectedAt::FirstRead;
        ConnectTimeout connectTimeout = ConnectTimeout::RetryOnce;
        // The "Add = FF" box the retry ticks (RetryOnce); a Modbus window sends unit 255 while it is.
        QString unitAddressName = QStringLiteral("UnitAddressRB");
        QRect unitAddressBounds{8, 72, 80, 17};
        // The one-shot pause before the next request, armed by Start and by every read
        // event; an empty name: the window paces its requests itself.
        QString pacingTimerName;
        int pacingMs = 500;
        // After-read step: the link fed, and the trend advanced every n read events (0: never).
        bool feedsLink = false;
        int trendEveryReads = 0;
        // A socket error (refused, unreachable, reset) is shown in red on the status panel,
        // where the connect watchdog leaves it standing, instead of in a message box; the
        // traffic log has it either way.
        bool errorsInStatus = false;
    };

    // What the scheme asks of the window that composes it.
    struct Hooks {
        // A timer of the window's own, off until enabled, stopped with the window.
        std::function<Timer*(const QString& name, int ms, std::function<void()> tick)> makeTimer;
        std::function<void()> showInterface;   // a click on the status panel
        std::function<void()> restart;         // Start again (the connect watchdog's retry)
        std::function<void()> nextRequest;     // the pacing timer fired
        // After-read step, in this order: hand-over, link, trend.
        std::function<void()> handOver;
        std::function<void()> feedLink;
        std::function<void()> addTrendPoint;
    };

    // Gives session its TCP connection; the status panel, the Set IP Address button and the
    // unit-address box go on parent.
    NetworkScheme(PollSession& session, TrafficLog& log, QWidget* parent, Options options, Hooks hooks);
    ~NetworkScheme();
    NetworkScheme(const NetworkScheme&) = delete;
    NetworkScheme& operator=(const NetworkScheme&) = delete;

    Panel* statusPanel = nullptr;
    Button* addressButton = nullptr;   // "Set IP Address"
    Timer* connectTimer = nullptr;
    Timer* pacingTimer = nullptr;          // null without pacing
    RadioButton* unitAddressButton = nullptr;   // null unless RetryOnce

    NetworkConnection& connection() { return *connection_; }
    // The address file's first line, none when the file is missing or unreadable.
    std::optional<QString> addressFileLine() const;
    // What Start connects to: the file's first line, else the default.
    QString address() const;
    // 1, or 255 once the connect watchdog's retry ticked the unit-address box.
    int unitIdentifier() const;

    // Set IP Address: asks for the address and rewrites the file with an answer holding a
    // "."; the new address counts from the next Start.
    void askAddress();

    // Start, before the connection opens: the scheme's timers stop, the port is applied,
    // the connect watchdog counts from now and a failure may show its box again.
    void prepareStart();
    // Start, once the connection is on its way: the pacing timer's first pause begins.
    void started();
    // The connect watchdog's tick: a dot, or at the time-out its action.
    void connectTick();
    // The reply watchdog's restart: ask runs on a live line; a dropped one is connected
    // again (the conversation starts over once the instrument accepts).
    void askAgainOrReconnect(const std::function<void()>& ask);
    // The reply watchdog's restart for an instrument whose answers do not say which request
    // they answer: the line is connected again, so an answer given up on never comes on the
    // connection the next request goes out on (the cycle goes on where it was once the
    // instrument accepts).
    void reconnectAfterSilence();
    // The session's reply watchdog for the reply phase: armed from the first read on,
    // ten seconds, the rows shown missing, the window's own restart (askAgainOrReconnect).
    static void useReplyPhase(WatchdogPolicy& policy);

private:
    void reconnect();
    void connecting();
    void readEvent(const std::function<void()>& parse);
    void afterRead();
    void setStatus(const QString& text, const QColor& colour);

    PollSession& session_;
    TrafficLog& log_;
    Options options_;
    Hooks hooks_;
    NetworkConnection* connection_ = nullptr;   // owned by the session
    qint64 connectStartMs_ = 0;
    bool failureShown_ = false;
    bool errorShowing_ = false;   // the status panel shows a socket error (errorsInStatus)
    bool answeredSinceStart_ = false;
    int readsSinceTrend_ = 0;
};
