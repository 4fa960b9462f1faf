/*
 * Draws a set of line faults from a random generator and plays them on an instrument line whose
 * replies are held back until they are let out one by one. The constructor puts the line into that
 * held mode; after that a caller stamps new requests with noteHeard, then calls releaseDue, which
 * gives each held reply one plan and sends whatever the program's clock says is due. That order
 * matters, because a reply's lateness counts from its request's stamp. releaseDue and noise both
 * return the running total of bytes sent, against which the caller checks what has really gone
 * out.
 */
#include "lines/line_driver.h"

#include "platform/clock.h"
#include "support/wait_until.h"

#include <algorithm>

namespace {

// Both ends can be drawn: between 1 and 800 is 1 plus a remainder of 0 to 799. An empty or
// one-value range returns low without using up a draw, so the generator's later values depend on
// the ranges too.
qint64 between(std::mt19937_64& random, qint64 low, qint64 high)
{
    if (high <= low)
        return low;
    return low + qint64(random() % quint64(high - low + 1));
}

// Repeating a choice gives it weight: {0, 0, 1, 2} yields 0 about half the time. The list must not
// be empty, since its size is the divisor.
template <class T>
T oneOf(std::mt19937_64& random, std::initializer_list<T> choices)
{
    return *(choices.begin() + std::ptrdiff_t(random() % choices.size()));
}

const char* latenessName(LineFaults::Lateness lateness)
{
    switch (lateness) {
    case LineFaults::Lateness::None: return "prompt";
    case LineFaults::Lateness::InsideTick: return "inside the tick";
    case LineFaults::Lateness::SlowerThanTick: return "slower than the tick";
    case LineFaults::Lateness::LaterThanWait: return "later than the wait";
    case LineFaults::Lateness::LaterThanLateAnswer: return "later than the wait and the late-answer time";
    }
    return "";
}

const char* copiesName(LineFaults::Copies copies)
{
    switch (copies) {
    case LineFaults::Copies::BothAnswered: return "both answered";
    case LineFaults::Copies::OneAnswered: return "one answered";
    case LineFaults::Copies::SecondAfterTick: return "the second after the tick";
    }
    return "";
}

const char* acknowledgementName(LineFaults::Acknowledgement acknowledgement)
{
    switch (acknowledgement) {
    case LineFaults::Acknowledgement::None: return "none";
    case LineFaults::Acknowledgement::Prompt: return "prompt";
    case LineFaults::Acknowledgement::Late: return "late";
    case LineFaults::Acknowledgement::UnknownPrompt: return "unknown form, prompt";
    case LineFaults::Acknowledgement::UnknownLate: return "unknown form, late";
    }
    return "";
}

const char* actionName(LineFaults::Action action)
{
    switch (action) {
    case LineFaults::Action::Start: return "Start";
    case LineFaults::Action::Setpoint: return "setpoint";
    case LineFaults::Action::Interface: return "Interface";
    case LineFaults::Action::BoxChannel: return "box channel";
    }
    return "";
}

} // namespace

bool LineFaults::boxDies() const
{
    return std::any_of(spells.begin(), spells.end(), [](const Spell& spell) { return spell.box; });
}

// When this holds, the test demands that every checked row shows its value at the end of the
// faults, so anything that can cost an answer must make it false. With a wait of 5000 ms, a tick
// of 1000 ms and splitting drawn, 300 + 199 ms passes (2499 < 2500) and 300 + 200 ms does not.
// Noise, echoes and a late acknowledgement in the known form do not rule it out.
bool LineFaults::answersWithinWait(const WindowTimes& times) const
{
    // A reply sent in two parts is whole only after its pause, up to two ticks.
    const qint64 splitPauseMs = splitPercent > 0 ? 2 * times.tickMs : 0;
    return delayMs + jitterMs + splitPauseMs < times.waitMs / 2 && dropPercent == 0 && spells.empty()
           && connectionCloses.empty() && copies != Copies::OneAnswered
           && acknowledgement != Acknowledgement::UnknownLate && acknowledgement != Acknowledgement::UnknownPrompt;
}

QString LineFaults::describe() const
{
    QStringList parts;
    parts << QStringLiteral("answers %1 (%2 ms + up to %3 ms)").arg(QLatin1String(latenessName(lateness))).arg(delayMs).arg(jitterMs);
    parts << QStringLiteral("copies: %1").arg(QLatin1String(copiesName(copies)));
    parts << QStringLiteral("acknowledgement: %1%2")
                 .arg(QLatin1String(acknowledgementName(acknowledgement)),
                      acknowledgementMs ? QStringLiteral(" (%1 ms)").arg(acknowledgementMs) : QString());
    parts << QStringLiteral("split %1%, echo %2%, noise %3%, lost %4%").arg(splitPercent).arg(echoPercent).arg(noisePercent).arg(dropPercent);
    for (const qint64 at : connectionCloses)
        parts << QStringLiteral("connection closed at %1 ms").arg(at);
    for (const Spell& spell : spells)
        parts << (spell.box ? QStringLiteral("box dies at %1 ms").arg(spell.fromMs)
                            : QStringLiteral("instrument silent %1-%2 ms").arg(spell.fromMs).arg(spell.untilMs));
    for (const UserAction& action : actions)
        parts << QStringLiteral("%1 at %2 ms").arg(QLatin1String(actionName(action.action))).arg(action.atMs);
    if (closeAtEnd)
        parts << QStringLiteral("window closed at the end");
    parts << QStringLiteral("faults for %1 ms").arg(lengthMs);
    return parts.join(QStringLiteral("; "));
}

LineFaults drawFaults(std::mt19937_64& random, const WindowTimes& times, bool hasBox, bool takesSetpoint, qint64 cycleMs,
                      LineKind kind)
{
    // Every draw moves the generator on, so adding, removing or reordering one changes what
    // existing seeds produce from there on.
    LineFaults f;
    using L = LineFaults::Lateness;
    f.lateness = oneOf(random, {L::None, L::InsideTick, L::SlowerThanTick, L::LaterThanWait, L::LaterThanLateAnswer});
    const qint64 wait = times.waitMs;
    switch (f.lateness) {
    case L::None: f.delayMs = 0; break;
    case L::InsideTick: f.delayMs = between(random, 1, times.tickMs * 8 / 10); break;
    // Where the wait is no longer than the tick, both bounds become the tick plus 1 ms, and the
    // delay then exceeds the wait as well.
    case L::SlowerThanTick: f.delayMs = between(random, times.tickMs + 1, std::max(times.tickMs + 1, wait - 1)); break;
    case L::LaterThanWait: f.delayMs = between(random, wait + 1, wait + std::max<qint64>(times.lateAnswerMs, 1)); break;
    case L::LaterThanLateAnswer:
        // The upper bound never falls below the lower one: a wait of 1000 ms and a late-answer
        // time of 3000 ms give 4001 ms for both.
        f.delayMs = between(random, wait + times.lateAnswerMs + 1, std::max(3 * wait, wait + times.lateAnswerMs + 1));
        break;
    }
    // Even a prompt instrument may get jitter: with no delay and a tick of 1000 ms the base is 0
    // to 500 ms, and the factor makes it nothing, the base or twice the base.
    f.jitterMs = oneOf<int>(random, {0, 0, 1, 2}) * between(random, 0, std::max<qint64>(f.delayMs / 5, times.tickMs / 2));
    f.copies = oneOf(random, {LineFaults::Copies::BothAnswered, LineFaults::Copies::OneAnswered, LineFaults::Copies::SecondAfterTick});
    using A = LineFaults::Acknowledgement;
    f.acknowledgement = oneOf(random, {A::None, A::Prompt, A::Late, A::UnknownPrompt, A::UnknownLate});
    if (f.acknowledgement == A::Late || f.acknowledgement == A::UnknownLate)
        f.acknowledgementMs = between(random, 200, 2000);
    f.splitPercent = oneOf(random, {0, 0, 10, 30});
    f.echoPercent = oneOf(random, {0, 0, 10, 30});
    f.noisePercent = oneOf(random, {0, 0, 1, 3});
    f.dropPercent = oneOf(random, {0, 0, 0, 5, 15});

    // Long enough for several cycles at the drawn lateness and for each spell.
    f.lengthMs = std::max<qint64>({8 * cycleMs, 4 * (f.delayMs + f.jitterMs) + 2 * wait, 40000});
    const int spells = oneOf(random, {0, 0, 1, 2});
    for (int i = 0; i < spells; ++i) {
        // Starting in the first two thirds leaves part of the run after the spell begins, though a
        // long spell can outlast the run. The box draw is made only if there is a box.
        const qint64 from = between(random, 0, f.lengthMs * 2 / 3);
        f.spells.push_back({from, from + between(random, 1000, 3 * wait), hasBox && random() % 2 == 0});
    }
    const int actions = oneOf(random, {0, 1, 2, 3});
    for (int i = 0; i < actions; ++i) {
        using Act = LineFaults::Action;
        Act action = oneOf(random, {Act::Start, Act::Setpoint, Act::Interface, Act::BoxChannel});
        // An action the window cannot take is replaced, not drawn again, so the number of draws
        // stays the same.
        if ((action == Act::BoxChannel && !hasBox) || (action == Act::Setpoint && !takesSetpoint))
            action = Act::Interface;
        f.actions.push_back({between(random, 0, f.lengthMs - 1), action});
    }
    // The test walks the actions with a single index and stops at the first one not yet due, so
    // they must be in time order.
    std::sort(f.actions.begin(), f.actions.end(), [](const auto& a, const auto& b) { return a.atMs < b.atMs; });
    f.closeAtEnd = random() % 8 == 0;
    // Drawn after all else, so a serial line's seed draws what it always drew.
    if (kind == LineKind::Tcp) {
        // A TCP line echoes nothing. The noise left is stray text the instrument sends
        // unasked; a byte lost or garbled inside a reply with the connection still up is no
        // fault TCP can make, so the driver never makes it on either line.
        f.echoPercent = 0;
        const int closes = oneOf(random, {0, 0, 1, 2});
        for (int i = 0; i < closes; ++i)
            f.connectionCloses.push_back(between(random, 0, f.lengthMs * 2 / 3));
        std::sort(f.connectionCloses.begin(), f.connectionCloses.end());
    }
    return f;
}

// The test draws the faults from a generator with the plain seed; the XOR gives the driver a
// different sequence. Requests made before this driver existed are not stamped, and the byte total
// carries on from what the line has already sent.
LineDriver::LineDriver(InstrumentLine& sim, const LineFaults& faults, const WindowTimes& times, std::uint64_t seed,
                       const QByteArray& acknowledgementForm, const QByteArray& lineEnd)
    : sim_(sim), faults_(faults), times_(times), random_(seed ^ 0x5DEECE66DULL),
      acknowledgementForm_(acknowledgementForm), lineEnd_(lineEnd), stamped_(sim.requestsInAll())
{
    sim_.holdReplies(true);
    expected_ = sim_.bytesSentInAll();
}

int LineDriver::chance(int percent)
{
    return percent > 0 && int(random_() % 100) < percent;
}

void LineDriver::noteHeard()
{
    sim_.waitUntilLineHeard();
    for (const int heard = sim_.requestsInAll(); stamped_ < heard; ++stamped_)
    {
        heardAt_[stamped_] = Clock::monotonicMs();
        events_ << QStringLiteral("%1 ms: request %2 heard: %3").arg(heardAt_[stamped_]).arg(stamped_).arg(QString::fromLatin1(sim_.request(stamped_).value_or(QByteArray()).trimmed()));
    }
}

LineDriver::Plan LineDriver::planFor(int request, const QByteArray& text, qint64 heardAt)
{
    Plan plan;
    plan.dueMs = heardAt;
    if (!faulty_)
        return plan;
    // An acknowledgement is known only by its text, in either form the test may set. It gets its
    // own delay and is never dropped, split or echoed.
    const bool acknowledgement
        = !text.isEmpty() && (text == acknowledgementForm_ || text == QByteArray("ACK") + lineEnd_);
    plan.acknowledgement = acknowledgement;
    if (acknowledgement) {
        plan.dueMs += faults_.acknowledgementMs;
        return plan;
    }
    plan.dueMs += faults_.delayMs + between(random_, 0, faults_.jitterMs);
    plan.drop = chance(faults_.dropPercent);
    if (text.size() > 1 && chance(faults_.splitPercent)) {
        // The cut leaves at least one byte on each side. The pause is longer than one tick and at
        // most two, the bound answersWithinWait reckons with.
        plan.splitAt = int(between(random_, 1, text.size() - 1));
        plan.pauseMs = times_.tickMs + between(random_, 1, times_.tickMs);
    }
    plan.echo = chance(faults_.echoPercent);
    // A request sent twice, one right after the other.
    const std::optional<QByteArray> asked = sim_.request(request);
    // Only the request directly before is compared, so in a quick run of three equal requests the
    // second and third both count as copies, and OneAnswered leaves only the first answered.
    if (request >= 1 && asked && asked == sim_.request(request - 1)
        && heardAt - heardAt_[request - 1] <= times_.tickMs) {
        switch (faults_.copies) {
        case LineFaults::Copies::BothAnswered: break;
        case LineFaults::Copies::OneAnswered: plan.drop = true; break;
        // With a tick of 1000 ms, a copy heard at 5000 ms is answered no sooner than 6001 ms, or
        // later still if its drawn delay says so.
        case LineFaults::Copies::SecondAfterTick: plan.dueMs = std::max(plan.dueMs, heardAt + times_.tickMs + 1 + between(random_, 0, times_.tickMs)); break;
        }
    }
    return plan;
}

qint64 LineDriver::releaseDue()
{
    const qint64 now = Clock::monotonicMs();
    for (;;) {
        const int oldest = sim_.oldestHeldReply();
        if (oldest < 0)
            break;
        // The first part of this reply is already out, so only the rest is sent. Going through the
        // plan again would echo and split it a second time.
        if (oldest == splitRequest_) {
            if (now < restDueMs_)
                break;
            expected_ += sim_.releaseHeldBytes(-1);
            splitRequest_ = -1;
            lineFreeAtMs_ = now;
            continue;
        }
        auto found = plans_.find(oldest);
        // The plan is drawn once and kept. Drawing it at each call would move the due time and
        // give the reply a new chance of being lost at every step.
        if (found == plans_.end()) {
            const auto heard = heardAt_.find(oldest);
            const qint64 heardAt = heard == heardAt_.end() ? now : heard->second;
            found = plans_.emplace(oldest, planFor(oldest, sim_.heldReplyText(oldest), heardAt)).first;
        }
        const Plan& plan = found->second;
        // In order: no answer before the one before it is out.
        if (std::max(plan.dueMs, lineFreeAtMs_) > now)
            break;
        // A lost reply adds nothing to the expected total, or the caller would wait for bytes that
        // never come.
        if (plan.drop) {
            events_ << QStringLiteral("%1 ms: answer to request %2 lost").arg(now).arg(oldest);
            sim_.dropOldestHeldReply();
            continue;
        }
        if (plan.echo) {
            if (const std::optional<QByteArray> request = sim_.request(oldest))
                send(*request + lineEnd_);
        }
        if (plan.splitAt > 0) {
            expected_ += sim_.releaseHeldBytes(plan.splitAt);
            splitRequest_ = oldest;
            restDueMs_ = now + plan.pauseMs;
            // Nothing behind a half-sent reply may go out until its rest has, so the loop ends
            // here.
            break;
        }
        events_ << QStringLiteral("%1 ms: answer to request %2 sent: %3").arg(now).arg(oldest).arg(QString::fromLatin1(sim_.heldReplyText(oldest).trimmed()));
        expected_ += sim_.releaseHeldBytes(-1);
        lineFreeAtMs_ = now;
    }
    return expected_;
}

void LineDriver::send(const QByteArray& bytes)
{
    // Bytes withheld during silence are not counted either, which keeps the total equal to what
    // can arrive.
    if (silent_)
        return;
    sim_.send(bytes);
    expected_ += bytes.size();
}

qint64 LineDriver::noise()
{
    // Between replies: noise inside a reply would garble it where no window could tell.
    if (!faulty_ || splitRequest_ >= 0 || !chance(faults_.noisePercent))
        return expected_;
    switch (random_() % 3) {
    case 0: send(QByteArray("#?~noise") + lineEnd_); break;
    case 1: send(QByteArray(1, char(0xFF))); break;
    default: send(noEmptyLines_ ? QByteArray("#?~noise") + lineEnd_ : lineEnd_); break;
    }
    return expected_;
}

// Called at every step of the faults, but the simulator is told only when the state changes.
void LineDriver::setSilentNow(bool silent)
{
    if (silent == silent_)
        return;
    silent_ = silent;
    sim_.setSilent(silent);
}
