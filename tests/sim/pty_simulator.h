#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// An instrument at the far end of a pseudo-terminal. The program opens the
// slave side (map a COM name to devicePath()); a thread of this harness reads
// the master side, records every byte, cuts requests at the terminator and
// sends what answer() returns.
//
// A simulator derives from this class and overrides answer() (text protocols)
// or requestLength() (binary frames); answerBytes() sees every chunk as it
// arrives. The hooks run on the harness thread, under modelMutex(): state they
// use is changed from a test through update(). A subclass whose hooks use its
// own members calls stop() first thing in its destructor, so no hook runs while
// those members are destroyed.
class PtySimulator {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct ReceivedByte {
        char byte;
        TimePoint at;
    };
    using AnswerFunction = std::function<QByteArray(const QByteArray& request)>;

    explicit PtySimulator(const QByteArray& terminator = "\r");
    virtual ~PtySimulator();
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;

    bool isOpen() const { return master_ >= 0; }
    QString devicePath() const { return devicePath_; }
    // The simulator at the far end of the device file (the path the program opened) while
    // its harness runs; null for any other line. For the thread that makes and ends them.
    static PtySimulator* onLine(const QString& devicePath);

    void setTerminator(const QByteArray& terminator);
    // Answers requests when answer() is not overridden, for simulators too small
    // for a class of their own. Runs on the harness thread.
    void setAnswer(AnswerFunction answer);
    // Runs change under the lock the hooks run under.
    void update(const std::function<void()>& change);

    // Misbehaviour on demand, from any thread. Requests are still heard (the
    // hooks run); only what goes back on the line changes.
    void setSilent(bool silent);                  // no reply at all
    void dropNextReplies(int count);              // the next replies are lost
    void setReplyDelay(int ms);                   // each reply starts this late
    void setReplySplit(int partBytes, int pauseMs);   // 0 bytes: in one piece; the next reply follows the last part
    void setGarbage(const QByteArray& bytes);     // non-empty: sent instead of each reply
    // Non-empty: what a request the instrument gives no reply to is answered with, as real
    // instruments acknowledge set-up commands ("OK" and the line end).
    void setAcknowledgement(const QByteArray& bytes);
    void send(const QByteArray& bytes);           // unsolicited bytes, now
    // An instrument slower than the program's ticks, on the program's clock: each reply waits
    // until the test releases the replies to the requests heard before a count (counted
    // since the harness started, as requestsInAll()). Gives back the bytes released.
    void holdReplies(bool hold);
    qint64 releaseRepliesBefore(int requestCount);
    // The bytes of the reply held for a request (its index as requestsInAll counts); 0 when
    // none is held for it.
    qsizetype heldReplyBytes(int request) const;
    // The request the oldest reply held back answers (counted as requestsInAll counts, from
    // 0); -1 when none is held.
    int oldestHeldReply() const;
    // Releases the next `bytes` bytes of the oldest reply held back, the rest of it when
    // bytes < 0: an instrument that pauses inside a reply, as long as the test says. Gives
    // back the bytes released.
    qint64 releaseHeldBytes(qsizetype bytes = -1);
    // The whole reply held for a request (its index as requestsInAll counts); empty when
    // none is held for it.
    QByteArray heldReplyText(int request) const;
    // The oldest reply held back is lost, as an instrument that never answers that
    // request; false when none is held.
    bool dropOldestHeldReply();

    // What has come and gone since the start or the last clearRecords().
    std::vector<ReceivedByte> received() const;
    QByteArray receivedText() const;
    QList<QByteArray> requests() const;           // without their terminator
    int requestCount() const;
    int requestsInAll() const;                    // every request heard, kept through clearRecords()
    QByteArray sentText() const;
    int replyCount() const;                       // replies handed to the port side
    bool repliesPending() const;                  // replies queued, not yet all sent
    qint64 bytesSentInAll() const;                // every byte sent, kept through clearRecords()
    void clearRecords();

    // Real-time waits, bounded, true when the count was reached. A request
    // counts once its immediate reply waits in the port's input queue, so a test
    // can read or tick right after waitForRequests(). The bound is generous, for a
    // loaded machine: it is only reached when the count never comes.
    bool waitForBytes(int count, int timeoutMs = 5000);
    bool waitForRequests(int count, int timeoutMs = 5000);
    bool waitForReplies(int count, int timeoutMs = 5000);
    // Waits until `count` bytes have come since the harness started (records cleared or
    // not) and everything that came has been answered: the immediate replies wait in the
    // port's input queue.
    bool waitUntilAnswered(qint64 count, int timeoutMs = 5000);
    // Waits until everything written to the line so far has come and been answered, without
    // a count: bytes the program's driver dropped before they reached the line (an output
    // purge on a loaded machine) are not waited for, nor are those of another port object.
    bool waitUntilLineHeard(int timeoutMs = 5000);
    // Every running simulator's waitUntilLineHeard: under manual time a wait of the program
    // lasts long enough for its lines to carry what it wrote and for immediate answers.
    static void waitUntilEveryLineHeard();

    // The line goes dead: the harness stops and closes its side of the pseudo-terminal, so
    // whatever the program writes to the port fails from then on.
    void hangUp();

    // Ends the harness thread; no hook runs after it returns.
    void stop();

protected:
    // The reply to one complete request (given without its terminator); empty:
    // the instrument says nothing.
    virtual QByteArray answer(const QByteArray& request);
    // The reply to a chunk of bytes as it arrives, before requests are cut.
    virtual QByteArray answerBytes(const QByteArray& bytes);
    // Length of the first complete request at the start of pending (with its
    // end), 0 while it is incomplete. Binary protocols override this.
    virtual qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator);
    // How much later than the others the reply answer() just gave to `request` starts;
    // every reply after it waits behind it, as an instrument busy with one command answers
    // nothing else meanwhile. Runs right after answer(), under the same lock.
    virtual int replyLateByMs(const QByteArray& request);

    std::mutex& modelMutex() { return modelMutex_; }

private:
    struct OutgoingPart {
        TimePoint due;
        QByteArray bytes;
        bool endsReply;
    };

    void run();
    void handleIncoming(const QByteArray& bytes);
    void queueReply(const QByteArray& reply, int lateByMs = 0);
    void enqueue(OutgoingPart part);
    bool sendDueParts();
    void waitUntilReadable(int before, int added);
    int slaveBytesWaiting() const;
    template <class Condition>
    bool waitFor(int timeoutMs, Condition condition);

    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;
    QString devicePath_;
    std::thread thread_;

    std::mutex modelMutex_;   // held while hooks run
    AnswerFunction answerFunction_;

    mutable std::mutex stateMutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    QByteArray terminator_;
    bool silent_ = false;
    int repliesToDrop_ = 0;
    int replyDelayMs_ = 0;
    int splitPartBytes_ = 0;
    int splitPauseMs_ = 0;
    QByteArray garbage_;
    QByteArray acknowledgement_;
    std::deque<OutgoingPart> outgoing_;
    bool holdingReplies_ = false;
    struct HeldReply {
        int request;   // the index of the request it answers, as requestsInAll counts
        std::vector<OutgoingPart> parts;
    };
    std::deque<HeldReply> held_;
    int requestsInAll_ = 0;
    TimePoint repliesHeldUntil_{};   // no reply starts before the last part of a late or split one queued
    std::vector<ReceivedByte> received_;
    bool reading_ = false;    // the harness is taking bytes from the line, not yet counted
    size_t unanswered_ = 0;   // received bytes whose requests are still being answered
    qint64 heard_ = 0;        // every byte that came, kept through clearRecords()
    qint64 sentInAll_ = 0;
    QList<QByteArray> requests_;
    QByteArray sent_;
    int replies_ = 0;

    QByteArray pending_;   // harness thread only
};
