#pragma once

#include "lines/instrument_line.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <random>
#include <vector>

struct WindowTimes;

// What the line does in one run, drawn from its seed: how late the instrument answers,
// what it does with a request sent twice, how it acknowledges, and the noise on the line.
struct LineFaults {
    enum class Lateness { None, InsideTick, SlowerThanTick, LaterThanWait, LaterThanLateAnswer };
    enum class Copies { BothAnswered, OneAnswered, SecondAfterTick };
    enum class Acknowledgement { None, Prompt, Late, UnknownPrompt, UnknownLate };

    Lateness lateness = Lateness::None;
    qint64 delayMs = 0;          // every answer at least this late ...
    qint64 jitterMs = 0;         // ... and up to this much later, reply by reply
    Copies copies = Copies::BothAnswered;
    Acknowledgement acknowledgement = Acknowledgement::None;
    qint64 acknowledgementMs = 0;
    int splitPercent = 0;        // replies sent in two parts with a pause longer than the tick
    int echoPercent = 0;         // requests echoed before their answer
    int noisePercent = 0;        // steps with a noise line or a stray byte
    int dropPercent = 0;         // answers lost

    // A silent spell of the instrument, in program time from the faults' start; or, for a
    // box, the moment it dies (its relays drop and its line goes dead for good).
    struct Spell {
        qint64 fromMs;
        qint64 untilMs;
        bool box;
    };
    bool boxDies() const;
    std::vector<Spell> spells;
    // Over TCP: the moments the instrument closes the connection (program time from the
    // faults' start); what it had not sent yet is lost with it.
    std::vector<qint64> connectionCloses;

    enum class Action { Start, Setpoint, Interface, BoxChannel };
    struct UserAction {
        qint64 atMs;
        Action action;
    };
    std::vector<UserAction> actions;
    bool closeAtEnd = false;

    // The fault phase lasts this long in program time.
    qint64 lengthMs = 0;

    // Whether the instrument answered every request within the window's own wait, with no
    // lost answer and no silence: then every row keeps showing its value.
    bool answersWithinWait(const WindowTimes& times) const;
    QString describe() const;
};

// The times a window keeps, read from its session: a drawn delay is measured against them.
struct WindowTimes {
    qint64 tickMs = 1000;
    qint64 waitMs = 10000;        // the watchdog's time
    qint64 lateAnswerMs = 2000;   // how long a given-up answer is waited for after it
};

// What carries the window's bytes: a serial line, or a TCP connection, which carries no echo
// and no garbled byte (its checksums and resends see to that) but may be closed by the peer.
enum class LineKind { Serial, Tcp };

LineFaults drawFaults(std::mt19937_64& random, const WindowTimes& times, bool hasBox, bool takesSetpoint,
                      qint64 cycleMs, LineKind kind = LineKind::Serial);

// Lets the replies an instrument's harness holds back out on the program's clock, as the
// faults of the run say, and puts noise on the line. Only the program's clock decides: each
// request is stamped with the program time at which the instrument had heard it, and each
// reply goes out once due, in order.
class LineDriver {
public:
    LineDriver(InstrumentLine& sim, const LineFaults& faults, const WindowTimes& times, std::uint64_t seed,
               const QByteArray& acknowledgementForm, const QByteArray& lineEnd);

    // Faults on or off (off: every reply goes out at once, as a prompt instrument's).
    void setFaulty(bool faulty) { faulty_ = faulty; }
    // An instrument whose empty line is a reply (a bad status): a line end alone is no noise
    // on its line, and stray text is sent in its place.
    void sendNoEmptyLines() { noEmptyLines_ = true; }
    bool faulty() const { return faulty_; }
    // Stamps what the instrument heard since with the program's time now.
    void noteHeard();
    // Sends every reply due at the program's time now; the harness's bytes sent in all once
    // they have gone out (the caller waits for them, and for them at the port).
    qint64 releaseDue();
    // Noise on the line this step, maybe; the bytes sent.
    qint64 noise();
    // The silent spell the instrument is in now, if any (program time from the faults' start).
    void setSilentNow(bool silent);
    bool silent() const { return silent_; }
    QStringList events() const { return events_; }

private:
    struct Plan {
        qint64 dueMs = 0;
        bool drop = false;
        int splitAt = 0;          // bytes before the pause; 0: in one piece
        qint64 pauseMs = 0;
        bool echo = false;
        bool acknowledgement = false;
    };
    void send(const QByteArray& bytes);
    Plan planFor(int request, const QByteArray& text, qint64 heardAt);
    int chance(int percent);

    InstrumentLine& sim_;
    LineFaults faults_;
    WindowTimes times_;
    std::mt19937_64 random_;
    QByteArray acknowledgementForm_;
    QByteArray lineEnd_;
    bool faulty_ = false;
    bool noEmptyLines_ = false;
    bool silent_ = false;
    int stamped_ = 0;
    std::map<int, qint64> heardAt_;
    std::map<int, Plan> plans_;
    qint64 lineFreeAtMs_ = 0;
    // A reply in two parts whose first part is out: the rest is due then.
    int splitRequest_ = -1;
    qint64 restDueMs_ = 0;
    QStringList events_;
    qint64 expected_ = 0;
};
