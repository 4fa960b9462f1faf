#pragma once

#include "devices/common/instrument_connection.h"
#include "devices/common/late_answer_hold.h"
#include "devices/common/poll_cycle.h"
#include "devices/common/reply_framing.h"
#include "devices/common/reply_watchdog.h"
#include "devices/common/session_policies.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TrafficLog;

// The conversation of one instrument window with its instrument, without any widget:
// the connection, reply completion, the poll cycle, the reply watchdog and the setpoint
// policies. A window owns one session and answers what it asks through Owner.
//
// One generation rule covers everything in flight: a Start, a restart, a close or a
// channel-list rebuild begins a new generation. An awaited reply of an older generation
// is never handed on, a wait that ends in a newer generation does not resume its chain,
// and nothing more is sent for an older one.
//
// One request is in flight at a time, and what the instrument says is taken only as the
// answer to the request that asked for it (ReplyMatching): a request starts clean, an
// answer to a command that awaits none is read and dropped before the next request goes out,
// and a reply that has not the form its request asks for answers nothing.
//
// A slow instrument is not a silent one. Once the window gave up on a request (a time-out,
// a quiet tick, a Start, a restart), its answer may still come: when the window asks the
// same question again, that goes out at once and the first answer that comes answers it;
// any other request waits until the late answer has come and gone, or can no longer come,
// so it is never filed under the request after it.
class PollSession {
public:
    // Where a reply goes: the request that asked for it names its handler.
    using Route = std::function<void(const QString& reply)>;

    // What the session asks of the window that owns it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // ---- the protocol
        // The command of a poll step, with its terminator; empty sends nothing.
        virtual QByteArray pollCommand(int step) = 0;
        // A complete reply to a poll step (or to a request sent without a route).
        virtual void parseReply(int step, const QString& reply) = 0;
        // The reply text parseReply and the log get, from the bytes completion cut out.
        virtual QString replyText(const QByteArray& bytes) const = 0;
        // Every byte read after the framing took it; false leaves the rest for the next tick.
        virtual bool byteRead(char byte) = 0;
        // Whether a complete reply has the form the step's request asks for. One that has
        // not (an answer to a set command, an echo) is logged and dropped: nothing is
        // stored, the step stays, and its answer is still awaited.
        virtual bool replyFitsStep(int step, const QString& reply) const = 0;
        // The answer to a request that had timed out, dropped unread.
        virtual void lateReplyDropped(const QByteArray& bytes) = 0;
        // Whether a reply to a request sent with its own handler (a route) has the form that
        // request asks for; one that has not is logged and dropped, and the request's own
        // answer is still awaited, as with replyFitsStep.
        virtual bool replyFitsRequest(const QByteArray& request, const QString& reply) const
        {
            Q_UNUSED(request);
            Q_UNUSED(reply);
            return true;
        }
        // A complete reply that answers none of what was asked: logged by default.
        virtual void replyRefused(const QString& reply) { logReply(reply); }
        // Whether `next` asks the instrument the very question `givenUp` asked, so an answer
        // to either is an answer to both. By default the same bytes.
        virtual bool asksTheSame(const QByteArray& givenUp, const QByteArray& next) const { return givenUp == next; }
        // After a reply was handled: by default the next step and its command.
        virtual void continueAfterReply() = 0;
        // Writes the command of a poll step: by default as writeCommand does.
        virtual void writePollCommand(const QByteArray& command) = 0;
        // The watchdog found the instrument silent: by default timedOut().
        virtual void replyTimedOut() = 0;
        // The setpoint command of a text (pending and immediate policies).
        virtual SetpointCommand setpointCommand(const QString& text) = 0;
        // ---- starts and restarts
        virtual QString connectionTarget() const = 0;
        virtual void prepareStart() = 0;
        virtual void startCycle() = 0;
        virtual void reportOpenFailure() = 0;
        virtual void restartAfterSilence() = 0;
        virtual void restartWithStart() = 0;
        // ---- what the window shows
        virtual void logCommand(const QByteArray& command) = 0;
        virtual void logReply(const QString& reply) = 0;
        // A reply has been handled: hand-over, trend and log, as the window keeps them.
        virtual void replyHandled(const QString& reply) = 0;
        virtual void portStateChanged(PortState state) = 0;
        // Silence: the rows the instrument feeds show the missing-reading value.
        virtual void markRowsMissing() = 0;
        // ---- several instruments on one line, each answering at its own address
        // The address a poll step's request goes to; none where one instrument holds the line.
        virtual std::optional<int> stepAddress(int step) const
        {
            Q_UNUSED(step);
            return std::nullopt;
        }
        // Silence of the instrument at one address: only the rows it feeds show the
        // missing-reading value, the others keep the readings their instruments gave.
        // By default every row, as markRowsMissing.
        virtual void markAddressMissing(int address)
        {
            Q_UNUSED(address);
            markRowsMissing();
        }
        virtual QString setpointText() const = 0;
        virtual void showSetpointRefusal() = 0;
        // The instrument's answer to a setpoint written in place of a read.
        virtual void setpointAnswered(const QString& answer) = 0;
        virtual TrafficLog& trafficLog() = 0;
        // The timer whose ticks read the instrument runs, or stops.
        virtual void pollTimerEnabled(bool enabled) = 0;
        virtual bool pollTimerRunning() const = 0;
    };

    // Proof that nothing has ended what a caller began: the session still exists and
    // no new generation has begun since the guard was taken.
    class Guard {
    public:
        bool valid() const { return life_ && *life_ && generation_ == *life_; }
        // The session still exists (a new generation may have begun): so do the parts
        // its window owns beside it.
        bool sessionExists() const { return life_ && *life_; }

    private:
        friend class PollSession;
        Guard(std::shared_ptr<const int> life, int generation) : life_(std::move(life)), generation_(generation) {}
        std::shared_ptr<const int> life_;
        int generation_;
    };

    explicit PollSession(Owner& owner);
    ~PollSession();
    PollSession(const PollSession&) = delete;
    PollSession& operator=(const PollSession&) = delete;

    SessionSettings& settings() { return settings_; }
    const SessionSettings& settings() const { return settings_; }

    // ---- the connection
    InstrumentConnection& connection();
    SerialPort& port() { return serial_.port(); }
    // Talks through another connection (a TCP client, an in-process line) instead of the serial port.
    void useConnection(std::unique_ptr<InstrumentConnection> connection);
    // Opens the connection outside a start, a serial port with this line rather than the
    // window's own (a probe for the protocol the instrument speaks); false when it cannot.
    bool openWith(const SerialSetup& setup);
    ReplyFraming& framing() { return framing_; }
    PollCycle& steps() { return steps_; }
    const PollCycle& steps() const { return steps_; }
    ReplyWatchdog& watchdog() { return watchdog_; }

    // ---- the generation rule
    int generation() const { return *life_; }
    Guard guard() const { return Guard(life_, *life_); }
    // Ends everything in flight: the awaited reply, what the framing holds and what was
    // read but left unread, and any chain or wait begun before.
    void endInFlight();
    // Ends the step in flight as endInFlight, and reads, logs and drops what waits at the
    // port too: nothing asked in the step that ended is read as an answer to the next.
    void endCycleStep();
    // Whether the window's startCycle is running for a start or a connection.
    bool startingCycle() const { return startingCycle_; }
    // A wait in which other windows, and this window's timers, go on, read on the clock in
    // short slices; it ends early, false, once a new generation began or the session went.
    bool pump(int ms);

    // ---- the cycle
    // Opens the connection (the previous one closed first) and begins the cycle; a port
    // that cannot be opened is reported and the session stays idle.
    void start();
    // Stops the cycle and closes the connection.
    void stop();
    void tick();
    void sendNext();
    // A command outside the step table; its reply goes to route (or to parseReply of the
    // current step when there is none). False when nothing could be sent.
    bool send(const QByteArray& command, bool replyExpected = true, Route route = {});
    // As send, to the instrument at `address` on a line that several share: a silence
    // that follows marks missing only what that address feeds.
    bool sendTo(int address, const QByteArray& command, bool replyExpected = true, Route route = {});
    // A text in the program's code page with the window's terminator, as send does.
    bool sendText(const QString& text, bool replyExpected = true, Route route = {});
    // The last request as the text it was sent as: decoded, without the terminator.
    QString lastRequestText() const;
    // The line waiting at the port read there and then, outside the reply framing: up to
    // the terminator's last byte (left out, and what follows it left waiting); a line
    // still arriving is waited for a millisecond at a time, graceMs at the most.
    QByteArray readLine(int graceMs);
    // The last request again, whoever sent it.
    void resend();
    // The command of the step last sent, again.
    void resendLastStep();
    // Runs a restart the session makes on its own: a port that keeps failing to open is
    // reported once, not at every restart.
    void restartUnattended(const std::function<void()>& restart);
    bool restartingByWatchdog() const { return restartingByWatchdog_; }
    // The request last sent may still be answered (once more, when it went out twice):
    // the next request waits for that answer as for one that comes after a time-out.
    void awaitLateAnswer();
    // Whether the session waits for the answer to a request it gave up on: no request
    // goes out until it has come or can no longer come.
    bool holdingForLateAnswer() const { return lateAnswerPossible(); }
    // Runs work once the wait for a late answer is over (at once when there is none),
    // unless a new generation has begun meanwhile.
    void afterLateAnswer(std::function<void()> work);
    // The open failure is reported unless an unattended restart already did.
    bool openFailureToReport();
    // False when the port took the bytes not (a line gone dead).
    bool writeCommand(const QByteArray& bytes);
    // A command sent without awaiting an answer has not been acknowledged yet, and its
    // acknowledgement may still come, before the answer to the request sent after it: a
    // reply that is no reading is then that acknowledgement, never the answer. False once
    // the instrument has shown that it does not acknowledge such commands.
    bool acknowledgementOwed() const;
    // The timer whose ticks read the instrument runs, or stops (a write that owns the line).
    void enablePollTimer(bool enabled) { owner_.pollTimerEnabled(enabled); }
    // What the watchdog policy does about a silent instrument.
    void timedOut();

    bool running() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    bool awaitingReply() const { return awaitingReply_; }
    bool firstByteRead() const { return firstByteRead_; }
    QByteArray lastRequest() const { return lastRequest_; }
    // The address the request last sent went to; none on a line with one instrument.
    std::optional<int> lastAddress() const { return lastAddress_; }
    bool inTick() const { return inTick_; }

    // ---- setpoints
    // The setpoint edit's Send, as the setpoint policy says. Where the instrument may answer
    // a setpoint late, the session holds, once the write's own wait is over, as for a request
    // it gave up on.
    void setpointRequested();
    bool setpointPending() const { return setpointPending_; }
    // The text to send, or none when it is refused (reported once per text).
    std::optional<QString> usableSetpointText();
    void refuseSetpoint(const QString& text);

private:
    bool watchdogArmed() const;
    void bytesArrived();
    // Feeds bytes read at once to the framing; false when the rest were dropped because
    // a reply sent the next request meanwhile, or the session ended what was in flight.
    // byteHook: the window's byteRead sees every byte. A request that goes out, or a step
    // that ends, while the bytes are fed stops the feeding: what was read before answers
    // neither.
    bool feedBytes(const QByteArray& bytes, bool byteHook);
    // Reads and drops what waits unasked, logging its lines: a reply is taken only for a
    // request sent before it.
    void discardUnasked();
    void logDiscarded(const QByteArray& bytes);
    void startCycle();
    // Empties the driver's input and the framing before a request.
    void startRequestClean();
    bool sendRequest(const QByteArray& command, bool replyExpected, Route route, std::optional<int> address);
    void requestWritten(bool replyExpected);
    // A request given up on at `fromMs` may still be answered until lateAnswerMs after it;
    // `request` is what it asked (empty: no request another may stand for, as a setpoint).
    void holdForLateAnswer(qint64 fromMs, const QByteArray& request);
    // The request awaited is given up, and its answer may still come.
    void giveUpAwaited();
    // Whether a request about to go out asks again what the request given up on asked,
    // with nothing else waiting before it: it then goes out at once, and whichever answer
    // comes first answers it. Ends the wait for the late answer when so.
    bool asksGivenUpAgain(const QByteArray& command, std::optional<int> address);
    // Writes the command of a poll step (sendNext once the command is known).
    void writePollStep(const QByteArray& command, int step, bool keepWhatCame);
    // The work put off while a late answer may come, run in order once it can no longer.
    void runAfterHold();
    // A command sent without awaiting an answer may still be answered.
    void commandMayBeAnswered();
    // Reads and drops the answers to commands sent without awaiting one, before a request.
    void consumeAcknowledgements();
    // A tick while a request that timed out may still be answered.
    void tickWhileLate(int queued, bool arrived);
    bool lateAnswerPossible() const;
    void completeReply(const QByteArray& bytes);
    void writePendingSetpoint();
    void writeSetpointNow();
    // The command of the edit's text; none when the text is refused (reported) or
    // gives nothing to write.
    std::optional<SetpointCommand> setpointToWrite();
    void writeSetpoint(const SetpointCommand& command);
    // The setpoint just written may still be answered after its wait, where the policy says
    // so: the next request waits for that.
    void setpointMayBeAnsweredLate();
    // The pending setpoint written instead of the next read; false when nothing was.
    bool writeInPlaceOfRead();
    // Blocking, or pumped in slices until it is over or a new generation began: the caller
    // checks its guard after a pumped wait.
    void wait(int ms, bool pumped);

    Owner& owner_;
    SessionSettings settings_;
    SerialConnection serial_;
    std::unique_ptr<InstrumentConnection> other_;
    ReplyFraming framing_;
    PollCycle steps_;
    ReplyWatchdog watchdog_;
    // The current generation; reset to 0 when the session goes, which no guard holds.
    std::shared_ptr<int> life_ = std::make_shared<int>(1);
    bool running_ = false;
    bool inTick_ = false;
    bool inSend_ = false;
    bool writingSetpoint_ = false;
    bool setpointPending_ = false;
    bool firstByteRead_ = false;
    bool awaitingReply_ = false;
    QByteArray lastRequest_;
    Route lastRoute_;
    std::optional<int> lastAddress_;
    Route route_;
    QByteArray unread_;
    QString refusedSetpoint_;
    bool refusalToShow_ = false;
    int lastSentStep_ = 0;
    bool openFailureShown_ = false;
    bool restartingByWatchdog_ = false;
    bool bytesSinceTick_ = false;
    int requestsWritten_ = 0;
    int drains_ = 0;   // counts the drains before requests
    bool startingCycle_ = false;
    qint64 requestSentMs_ = -1;    // monotonic time of the last request awaiting a reply
    LateAnswerHold hold_;          // the answer to a request given up on may still come
    bool sendHeld_ = false;        // the cycle's next send waits for that
    QByteArray heldRequest_;       // what the request given up on asked
    std::optional<int> heldAddress_;
    std::vector<std::function<void()>> afterHold_;   // what else waits for it, in order
    // Commands sent without awaiting an answer since the last request, and when the last went.
    int unansweredCommands_ = 0;
    qint64 lastCommandMs_ = -1;
    // Acknowledgements not read before the request after their commands went out, and until
    // when (instrument time) they may still come; whether the instrument acknowledges at all.
    int acknowledgementsOwed_ = 0;
    qint64 acknowledgementsOwedUntilMs_ = 0;
    enum class Acknowledges { Unknown, Yes, No } acknowledges_ = Acknowledges::Unknown;
    // The request awaited went out again after a time-out: it may be answered twice.
    bool sentTwice_ = false;
    // The next send repeats the step last sent where the step moves on before its command.
    bool repeatStep_ = false;
};
