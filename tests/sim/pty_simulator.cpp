/*
 * Plays a serial device on the master side of a pseudo-terminal, with one thread that polls the
 * line, cuts what arrives into requests, asks the virtual hooks for replies and writes them back
 * when due. Replies pass through queueReply() into outgoing_, ordered by due time, or into held_
 * until a test releases them; sendDueParts() empties outgoing_. Tests steer and observe from other
 * threads under stateMutex_, while the hooks run under modelMutex_. The wake_ eventfd ends a
 * sleeping poll() when there is new work, and changed_ tells waiting tests of progress.
 */
#include "sim/pty_simulator.h"

#include "sim/instrument_model.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;

// The kernel moves bytes written to the master into the slave's queue a moment later,
// from a worker thread that a loaded machine may not run for a long while; this bounds
// the wait for that where the port side may have read them meanwhile unseen.
constexpr auto deliveryLimit = std::chrono::milliseconds(2000);
// Bytes that never make a complete request are not kept for ever.
constexpr qsizetype pendingLimit = 1 << 20;

// Adds the flag to those already set. Without it a program started by a test would inherit the
// descriptor and could keep the line open after the harness closed it.
void setCloseOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// Every simulator whose harness runs, so a test helper finds the one on a window's line.
std::mutex runningMutex;
// Callers hold runningMutex. The pointers are not owned: the constructor adds one once its thread
// is started, and stop() takes it out.
std::vector<PtySimulator*>& running()
{
    static std::vector<PtySimulator*> simulators;
    return simulators;
}

} // namespace

PtySimulator::PtySimulator(const QByteArray& terminator)
    : terminator_(terminator)
{
    // Raw from the start: a terminal in its usual mode would echo replies back to the master,
    // where they would be heard as requests, and would translate line ends.
    termios raw{};
    ::cfmakeraw(&raw);
    // CLOCAL ignores the modem lines, so opening the slave does not wait for a carrier; CREAD lets
    // it receive.
    raw.c_cflag |= CLOCAL | CREAD;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return;
    char name[PATH_MAX] = {};
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // wake_ is already a member, so the destructor closes it if only the name lookup failed. The
    // two pty ends are still locals and must be closed here. With master_ left at -1, isOpen()
    // reports the failure.
    if (wake_ < 0 || ::ttyname_r(slave, name, sizeof name) != 0) {
        ::close(master);
        ::close(slave);
        return;
    }
    ::tcsetattr(master, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    setCloseOnExec(master);
    setCloseOnExec(slave);
    master_ = master;
    // Held open for the harness's whole life, so the line does not hang up when
    // the program closes its end, and so the port's input queue can be watched.
    slave_ = slave;
    devicePath_ = QString::fromLocal8Bit(name);
    // Started only after the descriptors are stored, because run() reads master_ and wake_ without
    // a lock.
    thread_ = std::thread([this] { run(); });
    std::lock_guard lock(runningMutex);
    running().push_back(this);
}

PtySimulator* PtySimulator::onLine(const QString& devicePath)
{
    if (devicePath.isEmpty())
        return nullptr;
    // The lock covers the search, not the use of the pointer returned, which lasts only until that
    // simulator is destroyed.
    std::lock_guard lock(runningMutex);
    for (PtySimulator* sim : running())
        if (sim->devicePath_ == devicePath)
            return sim;
    return nullptr;
}

PtySimulator::~PtySimulator()
{
    // The thread must be gone before the descriptors are closed, or it could poll or read a number
    // that has since been given to another file.
    stop();
    for (int fd : {master_, slave_, wake_})
        if (fd >= 0)
            ::close(fd);
}

// May be called repeatedly, as hangUp(), a subclass destructor and the base destructor do: the
// second time there is nothing to erase and no thread to join.
void PtySimulator::stop()
{
    {
        std::lock_guard lock(runningMutex);
        std::erase(running(), this);
    }
    {
        std::lock_guard lock(stateMutex_);
        stopping_ = true;
    }
    // The thread may be in poll() without a timeout, so setting stopping_ alone would not end it.
    // The flag is set first, so the woken thread sees it.
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
    }
    // A thread cannot join itself, so a call from a hook only sets the flag, and run() returns
    // when it next checks it.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void PtySimulator::hangUp()
{
    stop();
    if (master_ >= 0)
        ::close(master_);
    // Marks the line as closed for isOpen() and waitUntilLineHeard(), and keeps the destructor
    // from closing the same number twice.
    master_ = -1;
}

void PtySimulator::setTerminator(const QByteArray& terminator)
{
    // handleIncoming() copies the terminator once for each chunk, so a change counts from the next
    // chunk read.
    std::lock_guard lock(stateMutex_);
    terminator_ = terminator;
}

void PtySimulator::setAnswer(AnswerFunction answer)
{
    // Waits for a running hook to finish, so the function is not replaced while it is being
    // called.
    std::lock_guard lock(modelMutex_);
    answerFunction_ = std::move(answer);
}

void PtySimulator::update(const std::function<void()>& change)
{
    // The mutex is not recursive: change must not call update() or setAnswer(), and a hook must
    // not call them either.
    std::lock_guard lock(modelMutex_);
    change();
}

// The harness thread skips the wait, since only it can bring unanswered_ down to zero. The wait
// comes before the lock because waitUntilLineHeard() takes stateMutex_ itself, and the new setting
// is stored even if that wait times out.
void PtySimulator::setSilent(bool silent)
{
    // Silent from the next request on: what was asked before is answered. Otherwise whether
    // a request written just before is answered would depend on how fast this thread ran.
    if (silent && std::this_thread::get_id() != thread_.get_id())
        waitUntilLineHeard();
    std::lock_guard lock(stateMutex_);
    silent_ = silent;
}

void PtySimulator::dropNextReplies(int count)
{
    std::lock_guard lock(stateMutex_);
    // Replaces what was left of an earlier count. Only replies with bytes in them use it up, and
    // those swallowed by silence do not.
    repliesToDrop_ = std::max(count, 0);
}

void PtySimulator::setReplyDelay(int ms)
{
    // Replies already queued keep the due time they were given.
    std::lock_guard lock(stateMutex_);
    replyDelayMs_ = std::max(ms, 0);
}

void PtySimulator::setReplySplit(int partBytes, int pauseMs)
{
    std::lock_guard lock(stateMutex_);
    splitPartBytes_ = std::max(partBytes, 0);
    splitPauseMs_ = std::max(pauseMs, 0);
}

void PtySimulator::setGarbage(const QByteArray& bytes)
{
    std::lock_guard lock(stateMutex_);
    garbage_ = bytes;
}

void PtySimulator::setAcknowledgement(const QByteArray& bytes)
{
    std::lock_guard lock(stateMutex_);
    acknowledgement_ = bytes;
}

void PtySimulator::send(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    {
        std::lock_guard lock(stateMutex_);
        // Goes past queueReply(), so silence, drops, delays and garbage do not touch it, and it is
        // not counted as a reply. Being due now, it can overtake replies due later, even between
        // two parts of a split one.
        enqueue({Steady::now(), bytes, false});
    }
    // Ends the poll(), which had worked out its timeout before this part was queued.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
}

std::vector<PtySimulator::ReceivedByte> PtySimulator::received() const
{
    std::lock_guard lock(stateMutex_);
    return received_;
}

QByteArray PtySimulator::receivedText() const
{
    std::lock_guard lock(stateMutex_);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(received_.size()));
    for (const ReceivedByte& received : received_)
        text.append(received.byte);
    return text;
}

QList<QByteArray> PtySimulator::requests() const
{
    std::lock_guard lock(stateMutex_);
    return requests_;
}

int PtySimulator::requestsInAll() const
{
    std::lock_guard lock(stateMutex_);
    return requestsInAll_;
}

void PtySimulator::holdReplies(bool hold)
{
    std::lock_guard lock(stateMutex_);
    holdingReplies_ = hold;
}

qint64 PtySimulator::releaseRepliesBefore(int requestCount)
{
    qint64 bytes = 0;
    {
        std::lock_guard lock(stateMutex_);
        // Indexes start at 0, so a count of 2 releases the replies to requests 0 and 1. held_ is
        // in request order because requestsInAll_ only grows, so the loop can stop at the first
        // later one.
        while (!held_.empty() && held_.front().request < requestCount) {
            for (OutgoingPart& part : held_.front().parts) {
                // Replaces the due time worked out when the reply was held, so delays and pauses
                // between parts no longer apply.
                part.due = Steady::now();
                bytes += part.bytes.size();
                enqueue(std::move(part));
            }
            held_.pop_front();
        }
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
    return bytes;
}

qsizetype PtySimulator::heldReplyBytes(int request) const
{
    std::lock_guard lock(stateMutex_);
    qsizetype bytes = 0;
    // Looks at every entry, since a reply from answerBytes() carries the index of the next request
    // and can share it with that request's own reply.
    for (const HeldReply& held : held_)
        if (held.request == request)
            for (const OutgoingPart& part : held.parts)
                bytes += part.bytes.size();
    return bytes;
}

int PtySimulator::oldestHeldReply() const
{
    std::lock_guard lock(stateMutex_);
    return held_.empty() ? -1 : held_.front().request;
}

qint64 PtySimulator::releaseHeldBytes(qsizetype bytes)
{
    qint64 released = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (held_.empty())
            return 0;
        std::vector<OutgoingPart>& parts = held_.front().parts;
        std::size_t taken = 0;
        // With two parts of 4 bytes and bytes = 6, the first goes whole and 2 bytes of the second
        // follow; its other 2 stay held and the result is 6. Bytes beyond the end of this reply
        // are not taken from the next one.
        for (; taken < parts.size() && (bytes < 0 || released < bytes); ++taken) {
            OutgoingPart& part = parts[taken];
            const qsizetype left = bytes < 0 ? part.bytes.size() : bytes - released;
            if (left < part.bytes.size()) {
                // The rest of this part stays held; what goes now ends no reply.
                enqueue({Steady::now(), part.bytes.left(left), false});
                part.bytes.remove(0, left);
                released += left;
                break;
            }
            part.due = Steady::now();
            released += part.bytes.size();
            enqueue(std::move(part));
        }
        // taken counts only the parts moved out whole; the break above leaves a part that was cut
        // in place.
        parts.erase(parts.begin(), parts.begin() + std::ptrdiff_t(taken));
        if (parts.empty())
            held_.pop_front();
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
    return released;
}

QByteArray PtySimulator::heldReplyText(int request) const
{
    std::lock_guard lock(stateMutex_);
    QByteArray text;
    for (const HeldReply& held : held_)
        if (held.request == request)
            for (const OutgoingPart& part : held.parts)
                text += part.bytes;
    return text;
}

bool PtySimulator::dropOldestHeldReply()
{
    std::lock_guard lock(stateMutex_);
    if (held_.empty())
        return false;
    held_.pop_front();
    return true;
}

int PtySimulator::requestCount() const
{
    std::lock_guard lock(stateMutex_);
    return static_cast<int>(requests_.size());
}

QByteArray PtySimulator::sentText() const
{
    std::lock_guard lock(stateMutex_);
    return sent_;
}

qint64 PtySimulator::bytesSentInAll() const
{
    std::lock_guard lock(stateMutex_);
    return sentInAll_;
}

bool PtySimulator::repliesPending() const
{
    std::lock_guard lock(stateMutex_);
    // Replies still held back are not counted here, while bytes queued by send() are.
    return !outgoing_.empty();
}

int PtySimulator::replyCount() const
{
    std::lock_guard lock(stateMutex_);
    return replies_;
}

void PtySimulator::clearRecords()
{
    // heard_, sentInAll_ and requestsInAll_ stay, as do the queues: held replies are found by
    // their index, which must not start again.
    std::lock_guard lock(stateMutex_);
    received_.clear();
    requests_.clear();
    sent_.clear();
    replies_ = 0;
}

// The condition runs with stateMutex_ held, so it reads the fields directly; calling a getter such
// as requestCount() would lock the mutex twice. At the timeout its last value is the result.
template <class Condition>
bool PtySimulator::waitFor(int timeoutMs, Condition condition)
{
    std::unique_lock lock(stateMutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), condition);
}

bool PtySimulator::waitForBytes(int count, int timeoutMs)
{
    return waitFor(timeoutMs, [&] { return received_.size() >= static_cast<size_t>(count); });
}

bool PtySimulator::waitForRequests(int count, int timeoutMs)
{
    return waitFor(timeoutMs, [&] { return requests_.size() >= count; });
}

bool PtySimulator::waitForReplies(int count, int timeoutMs)
{
    return waitFor(timeoutMs, [&] { return replies_ >= count; });
}

bool PtySimulator::waitUntilAnswered(qint64 count, int timeoutMs)
{
    // unanswered_ is also zero before the first byte arrives, so the total heard has to be checked
    // with it.
    return waitFor(timeoutMs, [&] { return unanswered_ == 0 && heard_ >= count; });
}

bool PtySimulator::waitUntilLineHeard(int timeoutMs)
{
    const auto giveUpAt = Steady::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (master_ < 0)
            return false;
        // Asked whether anything is readable while nothing is, the master first takes what
        // the kernel still holds for it; what the harness has not read stays readable.
        pollfd line{master_, POLLIN, 0};
        ::poll(&line, 1, 0);
        // A byte can be in three places: in the kernel's queue, just being read (reading_), or
        // counted but not yet answered (unanswered_). The line has been heard only when all three
        // are empty.
        int unread = 0;
        const bool counted = ::ioctl(master_, FIONREAD, &unread) == 0;
        {
            std::unique_lock lock(stateMutex_);
            if (counted && unread == 0 && !reading_ && unanswered_ == 0)
                return true;
            if (Steady::now() >= giveUpAt)
                return false;
            // Bytes entering the kernel's queue notify nobody, so the loop looks again after a
            // millisecond at most.
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
}

void PtySimulator::waitUntilEveryLineHeard()
{
    // Works on a copy, so runningMutex is not held through waits that may take seconds each. The
    // simulators must outlive the call.
    std::vector<PtySimulator*> simulators;
    {
        std::lock_guard lock(runningMutex);
        simulators = running();
    }
    for (PtySimulator* sim : simulators)
        sim->waitUntilLineHeard();
}

QByteArray PtySimulator::answer(const QByteArray& request)
{
    return answerFunction_ ? answerFunction_(request) : QByteArray();
}

QByteArray PtySimulator::answerBytes(const QByteArray&)
{
    return {};
}

qsizetype PtySimulator::requestLength(const QByteArray& pending, const QByteArray& terminator)
{
    return InstrumentModel::terminatedLength(pending, terminator);
}

int PtySimulator::replyLateByMs(const QByteArray&)
{
    return 0;
}

void PtySimulator::run()
{
    bool writeBlocked = false;
    for (;;) {
        int timeoutMs = -1;
        {
            std::lock_guard lock(stateMutex_);
            if (stopping_)
                return;
            if (!outgoing_.empty()) {
                const auto untilDue = outgoing_.front().due - Steady::now();
                // Rounded up: a part due in 0.3 ms gives a timeout of 1, where 0 would spin until
                // it was due. Overdue parts give 0, and longer waits are cut to a second, after
                // which the loop works out the rest.
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(untilDue).count();
                timeoutMs = static_cast<int>(std::clamp<long long>(ms, 0, 1000));
            }
        }
        if (writeBlocked)
            timeoutMs = timeoutMs < 0 ? 2 : std::min(timeoutMs, 2);

        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // After an interrupting signal both revents are still zero, so the turn goes straight on
        // to sending.
        if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            // Reading sets the counter back to zero, so several wake-ups cost one turn. Left
            // unread, it would make every later poll() return at once.
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t ignored = ::read(wake_, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) {
            {
                std::lock_guard lock(stateMutex_);
                // Set before the bytes leave the kernel's queue; otherwise waitUntilLineHeard()
                // could find that queue empty and nothing counted yet.
                reading_ = true;
            }
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got > 0) {
                handleIncoming(QByteArray(buffer, static_cast<qsizetype>(got)));
            } else {
                // Nothing came, so handleIncoming(), which otherwise clears the flag, is not
                // called.
                std::lock_guard lock(stateMutex_);
                reading_ = false;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the slave is held open; avoid spinning if it does.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writeBlocked = !sendDueParts();
    }
}

void PtySimulator::handleIncoming(const QByteArray& bytes)
{
    QByteArray terminator;
    {
        std::lock_guard lock(stateMutex_);
        // All bytes of a chunk share the time at which the harness took them.
        const TimePoint now = Steady::now();
        for (const char byte : bytes)
            received_.push_back({byte, now});
        // Raised under the same lock that clears reading_, so no waiting thread sees the line idle
        // in between.
        unanswered_ += size_t(bytes.size());
        reading_ = false;
        heard_ += bytes.size();
        terminator = terminator_;
    }
    changed_.notify_all();

    QByteArray rawReply;
    {
        std::lock_guard lock(modelMutex_);
        rawReply = answerBytes(bytes);
    }
    // Sent ahead of the replies to requests this chunk completes. The model lock is already
    // released, so the two mutexes are not held together.
    queueReply(rawReply);
    sendDueParts();

    pending_.append(bytes);
    for (;;) {
        qsizetype length = 0;
        QByteArray reply;
        QByteArray request;
        int lateByMs = 0;
        {
            std::lock_guard lock(modelMutex_);
            length = requestLength(pending_, terminator);
            // A length beyond what has arrived also means incomplete, so an override may return a
            // frame's full length as soon as its header tells it. With "A\rB" pending, a length of
            // 2 takes "A" and its end, and "B" waits for more.
            if (length <= 0 || length > pending_.size())
                break;
            request = pending_.left(length);
            pending_.remove(0, length);
            if (!terminator.isEmpty() && request.endsWith(terminator))
                request.chop(terminator.size());
            reply = answer(request);
            lateByMs = replyLateByMs(request);
        }
        // The acknowledgement goes through queueReply() like any reply, so it can be delayed,
        // dropped or silenced too.
        if (reply.isEmpty()) {
            std::lock_guard lock(stateMutex_);
            reply = acknowledgement_;
        }
        queueReply(reply, lateByMs);
        sendDueParts();
        {
            std::lock_guard lock(stateMutex_);
            // Counted only after the reply was queued and, if due, sent, as waitForRequests()
            // promises. queueReply() also needs the old requestsInAll_, which is this request's
            // index.
            requests_.append(request);
            ++requestsInAll_;
        }
        changed_.notify_all();
    }
    if (pending_.size() > pendingLimit)
        pending_.clear();
    {
        std::lock_guard lock(stateMutex_);
        // Takes off the whole chunk, so an unfinished request at its end does not keep the waits
        // from ending.
        unanswered_ -= size_t(bytes.size());
    }
    changed_.notify_all();
}

void PtySimulator::queueReply(const QByteArray& reply, int lateByMs)
{
    if (reply.isEmpty())
        return;
    std::lock_guard lock(stateMutex_);
    if (silent_)
        return;
    if (repliesToDrop_ > 0) {
        --repliesToDrop_;
        return;
    }
    // Only a reply that would have been sent is replaced, and it is then split by the length of
    // the garbage.
    const QByteArray& bytes = garbage_.isEmpty() ? reply : garbage_;
    // If a reply late by 200 ms is queued at time 0, one queued at 50 without delay is due at 200,
    // not 50.
    TimePoint due = std::max(Steady::now() + std::chrono::milliseconds(replyDelayMs_ + std::max(lateByMs, 0)),
                             repliesHeldUntil_);
    const qsizetype partBytes = splitPartBytes_ > 0 ? splitPartBytes_ : bytes.size();
    if (holdingReplies_)
        held_.push_back({requestsInAll_, {}});
    // With parts of 3 bytes and a pause of 10 ms, a reply of 8 bytes becomes 3, 3 and 2 bytes due
    // 0, 10 and 20 ms after its start. Only the last part ends the reply for replyCount().
    for (qsizetype start = 0; start < bytes.size(); start += partBytes) {
        if (start > 0)
            due += std::chrono::milliseconds(splitPauseMs_);
        const bool last = start + partBytes >= bytes.size();
        if (holdingReplies_)
            held_.back().parts.push_back({due, bytes.mid(start, partBytes), last});
        else
            enqueue({due, bytes.mid(start, partBytes), last});
    }
    // A reply late by its request, or sent in parts, is alone on the line: the next starts
    // after its last part.
    if (lateByMs > 0 || partBytes < bytes.size())
        repliesHeldUntil_ = std::max(repliesHeldUntil_, due);
}

// Caller holds stateMutex_. Parts stay in due order, equal times in queue order,
// so the part the harness thread is sending stays at the front.
void PtySimulator::enqueue(OutgoingPart part)
{
    const auto position = std::upper_bound(
        outgoing_.begin(), outgoing_.end(), part.due,
        [](TimePoint due, const OutgoingPart& queued) { return due < queued.due; });
    outgoing_.insert(position, std::move(part));
}

// Writes every part that is due; false when the pty would not take more now. Each
// write is recorded under the same lock it is made under (the master does not
// block), so whoever sees the bytes at the port sees them in sentText() too.
bool PtySimulator::sendDueParts()
{
    for (;;) {
        // Taken before the write, so waitUntilReadable() can tell how far the port's queue has to
        // grow.
        const int before = slaveBytesWaiting();
        ssize_t written = 0;
        bool replyDone = false;
        {
            std::lock_guard lock(stateMutex_);
            if (stopping_ || outgoing_.empty() || outgoing_.front().due > Steady::now())
                return true;
            OutgoingPart& front = outgoing_.front();
            written = ::write(master_, front.bytes.constData(), static_cast<size_t>(front.bytes.size()));
            const int error = errno;
            if (written < 0 && error == EINTR)
                continue;
            // The part stays at the front, to be tried again on a later turn.
            if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK))
                return false;
            if (written > 0) {
                sent_.append(front.bytes.constData(), static_cast<qsizetype>(written));
                sentInAll_ += written;
            }
            // Any other failure discards the part, since it would block everything queued behind
            // it. After a partial write the rest stays at the front and the loop goes on with it.
            if (written <= 0 || written == front.bytes.size()) {
                replyDone = written > 0 && front.endsReply;
                outgoing_.pop_front();
            } else {
                front.bytes.remove(0, static_cast<qsizetype>(written));
            }
        }
        // Waits without the lock, so tests can still read the state. The reply is counted only
        // afterwards, so waitForReplies() does not return before this wait is over.
        if (written > 0)
            waitUntilReadable(before, static_cast<int>(written));
        if (replyDone) {
            {
                std::lock_guard lock(stateMutex_);
                ++replies_;
            }
            changed_.notify_all();
        }
    }
}

// With 5 bytes waiting before and 3 written, the wait ends at 8. A fall from 5 to 4 means the port
// side is reading, and 8 may then never be seen.
void PtySimulator::waitUntilReadable(int before, int added)
{
    const auto giveUpAt = Steady::now() + deliveryLimit;
    int last = before;
    for (int waiting = slaveBytesWaiting(); waiting < before + added; waiting = slaveBytesWaiting()) {
        // Fewer than before: the port side read, so what is missing may be read too.
        if (waiting < last || Steady::now() >= giveUpAt)
            return;
        last = waiting;
        if (waiting == 0) {
            // Asked whether anything is readable while nothing is, the slave first takes what
            // the kernel still holds for it: after that the queue holds all it will.
            pollfd slave{slave_, POLLIN, 0};
            ::poll(&slave, 1, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

int PtySimulator::slaveBytesWaiting() const
{
    int count = 0;
    // A failed query counts as an empty queue, which ends the wait in waitUntilReadable() instead
    // of using up its limit.
    return ::ioctl(slave_, FIONREAD, &count) == 0 ? count : 0;
}
