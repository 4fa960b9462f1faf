#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// What happens when the instrument has been silent for the watchdog time.
enum class TimeoutAction {
    None,      // no watchdog: the cycle waits until Start
    MoveOn,    // clear the buffer, next step, send it
    Resend,    // log the restart line, clear the buffer, send the same step again
    ResendRequest,   // log the restart line, clear the buffer, the last request again
    Restart,   // log the restart line, clear the buffer, the full start
    Own,       // log the restart line, clear the buffer, the window's restartAfterSilence()
};

// The reply watchdog of a window.
struct WatchdogPolicy {
    qint64 ms = 10000;
    TimeoutAction action = TimeoutAction::MoveOn;
    bool stampedBySends = true;      // every poll command stamps it (SendCommand says for itself)
    bool stampedByReplies = false;   // every complete reply stamps it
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
    // A network instrument: silent until the first read, the connection's own scheme
    // watches the connecting; the reply watchdog is armed from the first read on. An
    // instrument read before at the address it is started on is known to be there: after a
    // Start its silence is the reply watchdog's from the first request, so an answer lost
    // then costs a wait, never the cycle.
    bool armedAfterFirstRead = false;
    // The log line of a restart, followed by the time of day.
    QString restartLine = QStringLiteral("Restarted: ");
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
    // A pause between a handled reply and the next command; other windows go on in it
    // unless it blocks.
    int pauseAfterReplyMs = 0;
    bool pauseBlocks = false;
    // The poll timer stops at each tick and starts again when the next request goes out,
    // so the instrument has a whole interval to answer, however long the tick took.
    bool timerStopsAtTick = false;
    // The poll timer runs only while a request awaits its answer: a request starts it and
    // its answer stops it before it is handled, so nothing read between requests (an
    // acknowledgement, a box settling) is taken for an answer.
    bool timerWhileAwaiting = false;
    // Every command sent outside the step table starts the poll timer: a reader that
    // rests between requests reads again once something went out.
    bool sendStartsPollTimer = false;
};

// How a setpoint typed into the setpoint edit reaches the instrument.
struct SetpointPolicy {
    enum class Kind {
        SentByCycle,   // every cycle sends the edit; Send does nothing
        Pending,       // Send raises a flag; the next send routine writes the setpoint first
        Immediate,     // Send writes the setpoint at once
        // Send raises a flag; the next send writes the setpoint instead of its read,
        // awaits the answer to the write as the answer to that request, then sends the
        // read it put off.
        InPlaceOfRead,
        None,          // the window takes no setpoint
    };
    Kind kind = Kind::SentByCycle;
    bool stopTimer = true;           // the poll timer stops for the write
    int pauseBeforeMs = 0;           // blocking pause before the write
    bool purgeInputBefore = false;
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
    // The instrument may answer the write in the form of a reading, and long after the wait
    // after it: once that wait is over, no request goes out and what comes is dropped until
    // that answer has come and gone or can no longer come (ReplyMatching::lateAnswerMs).
    bool answeredLate = false;
};

// A setpoint command built from the edit's text: one write, or a sequence of writes
// with a blocking wait after each.
struct SetpointCommand {
    QByteArray bytes;        // empty and not refused: nothing to write
    bool refused = false;    // not a number, or too long: MessageTexts entry 27, not sent
    struct Write {
        QByteArray bytes;
        int waitAfterMs = 0;
    };
    // Written after bytes, in order.
    std::vector<Write> then;
    static SetpointCommand refuse() { return {{}, true}; }
    // A built command, or a refusal where none could be built.
    static SetpointCommand from(const std::optional<QByteArray>& built)
    {
        return built ? SetpointCommand{*built} : refuse();
    }
};

// The poll cycle's part of a window's settings: how its steps go, what silence does and
// how a setpoint reaches the instrument.
struct CyclePolicy {
    WatchdogPolicy watchdog;
    CycleOptions options;
    SetpointPolicy setpoint;
};
