#pragma once

#include "devices/common/transports/instrument_connection.h"
#include "devices/common/engine/exchange.h"
#include "devices/common/engine/owed_answers.h"
#include "devices/common/engine/poll_cycle.h"
#include "devices/common/engine/reply_framing.h"
#include "devices/common/engine/reply_watchdog.h"
#include "devices/common/engine/session_policies.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <deque>
#include <memory>
#include <optional>
#include <set>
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
// A slow instrument is not a silent one. Every question is kept as an exchange (exchange.h)
// from the moment it goes out: the one in flight, and those the window gave up on whose
// answers may still come (owed_answers.h). A complete reply is offered to what is owed,
// oldest first, each by its own form check, then to the exchange in flight. A request that
// asks again what was given up on goes out at once and takes whichever answer comes first;
// any other request waits in the queue until nothing owed could be taken for its answer.
class PollSession {
public:
    // Where a reply goes: the request that asked for it names its handler.
    using Route = AnswerHandler;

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
        // How many answers to the request it answers (lastRequest) a reply that fits holds:
        // everything read at a tick may hold the answers to each copy of a request sent
        // twice. By default one.
        virtual int answersIn(int step, const QString& reply) const
        {
            Q_UNUSED(step);
            Q_UNUSED(reply);
            return 1;
        }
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
        // Whether a reply is an acknowledgement by its form ("OK"); none: a reply that the
        // check of what is awaited refuses is one, while an acknowledgement is owed.
        virtual std::optional<bool> acknowledgementForm(const QString& reply) const
        {
            Q_UNUSED(reply);
            return std::nullopt;
        }
        // A complete reply that answers none of what was asked: logged by default.
        virtual void replyRefused(const QString& reply) { logReply(reply); }
        // How long after a give-up the answer to `request` may still come and be known for
        // its own; -1: as the window's reply matching says. A request whose answer names what
        // it answers (a reading that names its channel) needs no wait: 0.
        virtual int lateAnswerMsFor(const QByteArray& request) const
        {
            Q_UNUSED(request);
            return -1;
        }
        // Whether `next` asks the instrument the very question `givenUp` asked, so an answer
        // to either is an answer to both. By default the same bytes.
        virtual bool asksTheSame(const QByteArray& givenUp, const QByteArray& next) const { return givenUp == next; }
        // After a reply was handled: by default the next step and its command.
        virtual void continueAfterReply() = 0;
        // Writes the command of a poll step (by default once, as writeCommand does) and says
        // how many copies of it went out: each copy of a question may be answered.
        virtual int writePollCommand(const QByteArray& command) = 0;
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
        // The interval of that timer; 0 when none reads the instrument.
        virtual int pollIntervalMs() const { return 0; }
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
    // Ends everything in flight: the awaited reply is given up (its answer may still come,
    // and is then dropped), what waits to go out is dropped, and any chain or wait begun
    // before ends.
    void endInFlight();
    // Ends the step in flight as endInFlight, and reads what waits at the port too: what
    // answers nothing owed is logged and dropped, never read as an answer to the next.
    void endCycleStep();
    // Ends everything in flight as endInFlight does, for a Start, a restart, a close or a
    // rebuilt channel list. Unlike after a time-out, no answer asked before it is filed after
    // it, however late it comes: the late routes of its requests are not called.
    void endAllAsked();
    // What waits at the port and in the framing, read and dropped as a purge would drop it,
    // except what answers something owed, which is taken as that answer (or kept as its
    // start): the one way a window empties the line.
    void dropUnasked() { discardUnasked(); }
    // How many bytes wait to be read: at the port, and read but left for the next tick.
    int bytesToRead();
    // A reply still incomplete that holds more than `longest` bytes is dropped, the rest of
    // its line with it, unless it may be an answer owed: that one is kept (the framing's own
    // limit still drops a runaway), so its tail completes it instead of being lost.
    void dropLongPart(int longest);
    // Writes `copies` copies of a request ahead of it, a byte at a time with pauseAfterByteMs
    // after each, then the request as writeCommand does; nothing is purged after the first
    // copy goes out, since its answer may be on its way. The number of copies written,
    // the request included.
    int writeWithCopiesAhead(const QByteArray& bytes, int copies, int pauseAfterByteMs);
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
    // current step when there is none), and a reply that comes after it was given up on to
    // lateRoute (or to lateReplyDropped). False when nothing could be sent.
    bool send(const QByteArray& command, bool replyExpected = true, Route route = {}, Route lateRoute = {});
    // As send, to the instrument at `address` on a line that several share: a silence
    // that follows marks missing only what that address feeds.
    bool sendTo(int address, const QByteArray& command, bool replyExpected = true, Route route = {});
    // A request declared whole (its bytes, address, handlers and answer time); its id is
    // the session's to give. As send, awaiting an answer.
    bool ask(Exchange exchange);
    // A text in the program's code page with the window's terminator, as send does.
    bool sendText(const QString& text, bool replyExpected = true, Route route = {});
    // The request a reply at hand answers, while it is checked or handled (a late answer
    // is checked against the request it answers); otherwise the last request sent.
    QString lastRequestText() const;
    // A request's text as lastRequestText gives it: without the window's terminator.
    QString requestText(const QByteArray& request) const;
    // The line waiting at the port read there and then, outside the reply framing: up to
    // the terminator's last byte (left out, and what follows it left waiting); a line
    // still arriving is waited for a millisecond at a time, graceMs at the most.
    QByteArray readLine(int graceMs);
    // The last request again, whoever sent it: it takes the answer of the one given up on.
    void resend();
    // The command of the step last sent, again.
    void resendLastStep();
    // Runs a restart the session makes on its own: a port that keeps failing to open is
    // reported once, not at every restart.
    void restartUnattended(const std::function<void()>& restart);
    bool restartingByWatchdog() const { return restartingByWatchdog_; }
    // Whether an answer to a request given up on may still come: no other request goes
    // out until it has come or can no longer come.
    bool holdingForLateAnswer() const;
    // How much longer, on the program's clock, an answer given up on may still come; 0 when
    // none is owed.
    qint64 lateAnswerHoldMs() const;
    // Runs work once nothing owed can be taken for the answer of what it sends (at once
    // when nothing is), unless a new generation has begun meanwhile; false when it waits.
    bool afterLateAnswer(std::function<void()> work);
    // The open failure is reported unless an unattended restart already did.
    bool openFailureToReport();
    // False when the port took the bytes not (a line gone dead).
    bool writeCommand(const QByteArray& bytes);
    // A command sent without awaiting an answer has not been acknowledged yet, by an
    // instrument that acknowledges such commands.
    bool acknowledgementOwed() const { return owed_.acknowledgementOwed(); }
    // The timer whose ticks read the instrument runs, or stops (a write that owns the line).
    void enablePollTimer(bool enabled) { owner_.pollTimerEnabled(enabled); }
    // What the watchdog policy does about a silent instrument.
    void timedOut();

    bool running() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    bool awaitingReply() const { return inFlight_.has_value(); }
    bool firstByteRead() const { return firstByteRead_; }
    // Whether the instrument has been read since this Start, or before it at the target the
    // connection was opened to now: one read there is known to be there and to answer what
    // it is asked, whatever its silence after a Start.
    bool instrumentKnown() const;
    // The request a reply at hand answers, or the last request sent (lastRequestText).
    QByteArray lastRequest() const { return answering_ ? answering_->bytes : lastRequest_.bytes; }
    // The address the request last sent went to; none on a line with one instrument.
    std::optional<int> lastAddress() const { return lastRequest_.address; }
    bool inTick() const { return inTick_; }
    // How many bytes were read at the port with the reply at hand, behind it, while it is
    // checked and handled (0 otherwise): an answer the instrument sends alone followed in the
    // same read by more is the head of something else (line noise), however it looks.
    int bytesReadBehindReply() const { return readBehindReply_; }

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
    // Bytes came from the instrument.
    void bytesRead();
    void bytesArrived();
    // Feeds bytes read at once to the framing; false when the rest were dropped because
    // a reply sent the next request meanwhile, or the session ended what was in flight.
    // byteHook: the window's byteRead sees every byte. A request that goes out, or a step
    // that ends, while the bytes are fed stops the feeding: what was read before answers
    // neither.
    bool feedBytes(const QByteArray& bytes, bool byteHook);
    // Reads what waits unasked: offered to what is owed, otherwise logged and dropped.
    void discardUnasked();
    void logDiscarded(const QByteArray& bytes);
    // The first line of an answer to `exchange` came: the rest of it is owed, where the
    // exchange is answered in several lines and this was not its last.
    void answerBegan(const Exchange& exchange, const QString& reply, bool late);
    // A line of the answer whose first line came, handed where that one went; false when
    // no such answer is being received.
    bool restOfAnswer(const QByteArray& bytes, const QString& reply);
    // The rest of an answer that knows its last line is still to come: what the framing
    // holds and what waits at the port may be it, and are neither cleared nor purged.
    bool restOfAnswerAwaited() const { return answerRest_ && answerRest_->exchange.lastLine; }
    void startCycle();
    // Empties the driver's input and the framing before a request.
    void startRequestClean();
    // A request (or a command, replyExpected false) goes out now or, while an answer owed
    // could be taken for its answer, waits in the queue. False when nothing could be sent.
    bool submit(Exchange exchange, bool replyExpected);
    bool sendNow(Exchange exchange, bool replyExpected);
    // Puts it in the queue, to go out once nothing owed could be taken for its answer.
    void queueSend(Exchange exchange, bool replyExpected);
    // The exchange that goes out owes the copies of the one it asks again, if any.
    std::optional<Exchange> adoptOwed(const Exchange& next);
    bool mayAdopt(const Exchange& next) const;
    // written: how many copies of the question went out at once.
    void requestSent(Exchange exchange, std::optional<Exchange> adopted, int written = 1);
    void commandWritten();
    // The exchange in flight is given up: its answer may still come.
    void giveUpAwaited();
    // Until when an answer given up on now may still come: at least as long again as the
    // window waited for it, and as long as this instrument has been seen to take, each with
    // the late-answer time on top.
    qint64 owedUntilMs(const Exchange& givenUp, int lateMs) const;
    // An answer to this question came now: what it teaches of how long this instrument takes
    // and of the questions it leaves unanswered.
    void questionAnswered(const Exchange& exchange, qint64 now);
    // What an answer owed that can no longer come teaches of the instrument.
    void answerForgotten(const OwedAnswers::Answer& owed);
    void everyCopyAnswered();
    // What names a question for what is learnt of it: its poll step, or its bytes.
    static QByteArray questionKey(const Exchange& exchange);
    // Whether this instrument has ever answered this question.
    bool everAnswered(const Exchange& exchange) const;
    // Whether something owed could still be answered by what comes next (answers, not
    // acknowledgements, which are known by their form).
    bool answersOwed() const;
    // Forgets what can no longer come; a part of an answer that can no longer come
    // answers nothing sent after it.
    void expireOwed();
    // Whether a byte read is line noise: one no line of text begins with, where one would
    // while nothing is in flight.
    bool beginsNoLine(char byte) const;
    // Work put off until nothing owed could be taken for the answer of what it sends.
    void queueWork(std::function<void()> work, bool cycleSend);
    bool cycleSendQueued() const;
    // Runs the queued work in order while nothing owed stands in its way.
    void releaseQueue();
    // The cycle goes back to the question whose answer was forgotten, if one is owed so.
    bool backToForgottenQuestion();
    // Writes the command of a poll step (sendNext once the command is known).
    void writePollStep(const QByteArray& command, int step);
    // Reads the acknowledgements of commands sent without awaiting one, before a request.
    void consumeAcknowledgements();
    bool isAcknowledgement(const QString& reply) const;
    // Whether an answer given up on and still owed would take the reply.
    bool owedAnswerFits(const QString& reply) const;
    bool fits(const Exchange& exchange, const QString& reply) const;
    // How many copies of its question a reply that fits answers (at least one), checked as
    // fits checks it; awaited: the exchange was the one in flight. Learns whether the
    // instrument answers each copy of a question sent twice at once.
    int copiesAnswered(const Exchange& exchange, const QString& reply, bool awaited);
    void completeReply(const QByteArray& received);
    // A line with the line noise that came in front of it cut off, where only what follows
    // the noise is taken (by the request in flight or an answer owed); else the line as it came.
    QByteArray withoutNoiseAhead(const QByteArray& line) const;
    // Whether a reply the request in flight would take is followed, in what was read with
    // it (from `from` on), by another it would take (ReplyMatching::oneReplyPerAnswer).
    bool answerFollows(const QByteArray& bytes, const QByteArray& read, qsizetype from) const;
    // A reply to the exchange in flight.
    void answered(const QString& reply);
    // A reply to an exchange given up on: logged and dropped.
    void lateAnswer(const Exchange& exchange, const QByteArray& bytes);
    // Blocking, or pumped in slices until it is over or a new generation began: the caller
    // checks its guard after a pumped wait.
    void wait(int ms, bool pumped);
    // ---- setpoints (poll_session_setpoints.cpp)
    void writePendingSetpoint();
    void writeSetpointNow();
    std::optional<SetpointCommand> setpointToWrite();
    void writeSetpoint(const SetpointCommand& command);
    // Writes it and waits as the policy says, then purges as it says; false when the
    // session ended or a new cycle began meanwhile (nothing more to do for this write).
    bool writeAndSettle(const SetpointCommand& command);
    // The input purge a setpoint policy asks for, around its write.
    void purgeInputBesideSetpoint();
    void setpointMayBeAnsweredLate();
    bool writeInPlaceOfRead();

    Owner& owner_;
    SessionSettings settings_;
    SerialConnection serial_;
    std::unique_ptr<InstrumentConnection> other_;
    ReplyFraming framing_;
    PollCycle steps_;
    ReplyWatchdog watchdog_;
    // The current generation; reset to 0 when the session goes, which no guard holds.
    std::shared_ptr<int> life_ = std::make_shared<int>(1);
    // The Starts, restarts, closes and rebuilt channel lists so far (endAllAsked).
    int round_ = 0;

    // ---- the exchanges
    struct Queued {
        std::function<void()> work;
        bool cycleSend = false;   // the cycle's next send: queued once
    };
    // What waits to go out, in order; a new generation drops it.
    std::deque<Queued> queue_;
    // The request whose answer is awaited now.
    std::optional<Exchange> inFlight_;
    // The last request sent (what resend repeats and lastRequestText names).
    Exchange lastRequest_;
    // The exchange a reply at hand is checked against or handled for.
    const Exchange* answering_ = nullptr;
    // An answer in several lines whose first line came: the lines after it go where that
    // one went, until its last line, or, where it knows none, until the window asks more or
    // something more goes out (requestsWritten_ then). Given up on (late) when its first line came late or a
    // restart ended it since.
    struct AnswerRest {
        Exchange exchange;
        bool late = false;
        int writes = 0;
    };
    std::optional<AnswerRest> answerRest_;
    // What the instrument still owes.
    OwedAnswers owed_;
    int nextExchangeId_ = 1;
    // The instrument asked by the request the watchdog gave up on, while its time-out runs.
    std::optional<std::optional<int>> silentAddress_;
    // Since when the framing holds the part of a reply while nothing is in flight (program
    // clock): an answer owed has begun to come. -1 while it holds none.
    qint64 partHeldSinceMs_ = -1;
    // How long the instrument took to answer a question asked once, last time and at the
    // longest, and the longest it has been seen to take for any answer since the session
    // began (program clock); -1 until it has answered.
    qint64 answerTimeMs_ = -1;
    qint64 longestLoneAnswerMs_ = -1;
    qint64 longestAnswerMs_ = -1;
    // When the instrument last answered (program clock); -1 until it has.
    qint64 lastAnswerMs_ = -1;
    // The questions (questionKey) this instrument has been seen to leave unanswered while it
    // answered others: a command it never answers. Given up on, they are owed only the
    // late-answer time, not a second wait, until one of them is answered.
    std::set<QByteArray> unansweredQuestions_;
    // The questions this instrument has answered at least once, by poll step and, for those
    // without one, by bytes: a question once answered is one it answers, whatever is lost
    // on the line later.
    std::vector<bool> answeredSteps_;
    std::set<QByteArray> answeredCommands_;
    // The last answer owed that was forgotten unanswered, until the next request: asked
    // again, the question owes that answer too, since if it comes at all it comes first.
    std::optional<Exchange> forgotten_;
    // The step whose answer was forgotten unanswered, where an answer names no question
    // (ReplyMatching::answersNameNoQuestion): asked before any other, until it goes out.
    std::optional<int> askAgainStep_;
    // The first exchange of the cycle the user last started: one asked before it belongs to
    // a cycle that has ended, and its answer forgotten puts no question first.
    int firstOfStartId_ = 0;
    // The request going out adopts an answer owed: its write must not purge what may be
    // that answer.
    bool keepInput_ = false;
    // Commands sent without awaiting an answer since the last request, and when the last
    // went (the instrument's time); whether the instrument acknowledges them.
    int unansweredCommands_ = 0;
    qint64 lastCommandMs_ = -1;
    bool acknowledges_ = false;
    // An answer owed was forgotten unanswered, and no request has had its own answer since: a
    // line that comes may be that answer, late, and teaches nothing of acknowledgements.
    bool answerLost_ = false;
    // The instrument answers each copy of a question sent twice at once (a paced copy as
    // well as the request): every copy written is owed until the instrument has been seen
    // to leave one unanswered.
    bool answersEveryCopy_ = true;
    // Copies left unanswered one after another; a lost reply on a noisy line is one.
    int copiesLeftUnanswered_ = 0;

    // ---- the cycle
    bool running_ = false;
    bool inTick_ = false;
    bool inSend_ = false;
    bool writingSetpoint_ = false;
    bool setpointPending_ = false;
    bool firstByteRead_ = false;
    // What the connection was opened to at the last Start, and where the instrument was last
    // read: kept across Start, as what is learnt of the instrument is.
    QString target_;
    std::optional<QString> readAt_;
    bool startingCycle_ = false;
    bool restartingByWatchdog_ = false;
    // A Start is ending what is asked: an answer it gives up on may come within its wait.
    bool startCutsShort_ = false;
    bool openFailureShown_ = false;
    bool bytesSinceTick_ = false;
    // What was read but left for the next tick (byteRead said so).
    QByteArray unread_;
    // What was read behind the reply at hand (bytesReadBehindReply).
    int readBehindReply_ = 0;
    QString refusedSetpoint_;
    bool refusalToShow_ = false;
    int lastSentStep_ = 0;
    // The next send repeats the step last sent where the step moves on before its command.
    bool repeatStep_ = false;
    int requestsWritten_ = 0;
    int drains_ = 0;   // counts the drains before requests
};
