#pragma once

#include "sim/pty_simulator.h"

// An instrument with a temperature (or pressure) and a setpoint, read and set from
// a test while the harness thread answers from them. A subclass answers its own
// protocol in answerRequest() and, like every simulator, calls stop() first in its
// destructor.
class SetpointSimulator : public PtySimulator {
public:
    SetpointSimulator(const QByteArray& terminator, double temperature, double setpoint);

    double temperature();
    double setpoint();
    void setTemperature(double value);
    void setSetpoint(double value);

    // When the instrument answers a setpoint command it took (most say nothing).
    enum class SetpointAnswer {
        None,
        AtOnce,            // right after the command
        BeforeNextReply,   // late: it comes in front of the reply to the next request
        AfterNextReply,    // late: it comes right behind the reply to the next request
    };
    // `text` is the whole answer with its line end.
    void answerSetpoints(SetpointAnswer when, const QByteArray& text);

protected:
    // The reply to one request, as PtySimulator::answer(); a setpoint answer is added to it.
    virtual QByteArray answerRequest(const QByteArray& request) = 0;
    // Takes the number after `prefix` in a request as the new setpoint; false when
    // the request is no such command or carries no number.
    bool takeSetpoint(const QByteArray& request, const QByteArray& prefix);
    // A setpoint command read in the instrument's own way.
    void tookSetpoint(double value);

    double temperature_;
    double setpoint_;

private:
    QByteArray answer(const QByteArray& request) final;

    SetpointAnswer setpointAnswer_ = SetpointAnswer::None;
    QByteArray setpointAnswerText_;
    bool setpointTaken_ = false;
    QByteArray answerOwed_;
};
