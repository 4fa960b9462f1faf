/*
 * Keeps a temperature and a setpoint that a test reads and writes through update(), and places the
 * extra answer to a setpoint command. answer() clears setpointTaken_, lets answerRequest() handle
 * the request, then checks whether tookSetpoint() ran meanwhile. An answer not due at once waits
 * in answerOwed_ for a later request that has a reply.
 */
#include "sim/setpoint_simulator.h"

#include <cmath>
#include <utility>

SetpointSimulator::SetpointSimulator(const QByteArray& terminator, double temperature, double setpoint)
    : PtySimulator(terminator), temperature_(temperature), setpoint_(setpoint)
{
}

double SetpointSimulator::temperature()
{
    double value = 0;
    update([&] { value = temperature_; });
    return value;
}

double SetpointSimulator::setpoint()
{
    double value = 0;
    update([&] { value = setpoint_; });
    return value;
}

void SetpointSimulator::setTemperature(double value)
{
    update([&] { temperature_ = value; });
}

void SetpointSimulator::setSetpoint(double value)
{
    update([&] { setpoint_ = value; });
}

bool SetpointSimulator::takeSetpoint(const QByteArray& request, const QByteArray& prefix)
{
    if (!request.startsWith(prefix))
        return false;
    bool ok = false;
    const double value = request.mid(prefix.size()).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    tookSetpoint(value);
    return true;
}

void SetpointSimulator::tookSetpoint(double value)
{
    setpoint_ = value;
    setpointTaken_ = true;
}

void SetpointSimulator::answerSetpoints(SetpointAnswer when, const QByteArray& text)
{
    update([&] {
        setpointAnswer_ = when;
        setpointAnswerText_ = text;
        // An answer still owed under the former setting is dropped, so it cannot come out under
        // the new one.
        answerOwed_.clear();
    });
}

QByteArray SetpointSimulator::answer(const QByteArray& request)
{
    setpointTaken_ = false;
    QByteArray reply = answerRequest(request);
    if (setpointTaken_ && setpointAnswer_ != SetpointAnswer::None) {
        if (setpointAnswer_ == SetpointAnswer::AtOnce)
            return reply + setpointAnswerText_;
        // Replaces any answer still owed: after two setpoints in a row only one answer is due.
        answerOwed_ = setpointAnswerText_;
        return reply;
    }
    // A request that gets no reply leaves the owed answer waiting.
    if (reply.isEmpty() || answerOwed_.isEmpty())
        return reply;
    const QByteArray owed = std::exchange(answerOwed_, QByteArray());
    return setpointAnswer_ == SetpointAnswer::BeforeNextReply ? owed + reply : reply + owed;
}
