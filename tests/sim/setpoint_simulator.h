#pragma once

#include "sim/model_simulator.h"
#include "sim/setpoint_models.h"

// An instrument with a temperature (or pressure) and a setpoint (a SetpointInstrument)
// on a pseudo-terminal, read and set from a test while the harness thread answers from
// them. A test may hold any of them as this kind, whatever its model.
class SetpointSimulator : public PtySimulator {
public:
    using SetpointAnswer = SetpointInstrument::SetpointAnswer;

    double temperature()
    {
        double value = 0;
        update([&] { value = setpointInstrument().temperature; });
        return value;
    }
    double setpoint()
    {
        double value = 0;
        update([&] { value = setpointInstrument().setpoint; });
        return value;
    }
    void setTemperature(double value)
    {
        update([&] { setpointInstrument().temperature = value; });
    }
    void setSetpoint(double value)
    {
        update([&] { setpointInstrument().setpoint = value; });
    }
    // When the instrument answers a setpoint command it took (most say nothing);
    // `text` is the whole answer with its line end.
    void answerSetpoints(SetpointAnswer when, const QByteArray& text)
    {
        update([&] { setpointInstrument().answerSetpoints(when, text); });
    }

    // The instrument answers a setpoint command it took with `text` (line end included),
    // ms after the command, and answers nothing else before it: what it is asked meanwhile
    // is answered right behind it. 0: no late answer.
    void answerSetpointsLate(int ms, const QByteArray& text)
    {
        update([&] {
            setpointInstrument().answerSetpoints(ms > 0 ? SetpointAnswer::AtOnce : SetpointAnswer::None, text);
            setpointLateByMs_ = ms;
        });
    }

    // The letter-command instruments name the setpoint so before a reply's colon.
    void nameSetpoint(const QByteArray& name)
    {
        update([&] { setpointInstrument().setpointName = name; });
    }
    // `request` (without its end) is answered with `reply` (line end included) from now on;
    // an empty reply gives the request back its protocol's answer.
    void answerWith(const QByteArray& request, const QByteArray& reply)
    {
        update([&] {
            if (reply.isEmpty())
                setpointInstrument().oddReplies.erase(request);
            else
                setpointInstrument().oddReplies[request] = reply;
        });
    }

protected:
    SetpointSimulator() : PtySimulator(QByteArray()) {}
    // The model the harness answers from; used under the harness's lock.
    virtual SetpointInstrument& setpointInstrument() = 0;
    int replyLateByMs(const QByteArray&) override
    {
        return setpointInstrument().tookSetpointLast() ? setpointLateByMs_ : 0;
    }

private:
    int setpointLateByMs_ = 0;   // under the harness's lock
};

// A setpoint instrument answering from its Model, made of the arguments after the
// temperature and setpoint.
template <class Model>
class SetpointModelSimulator : public ModelSimulator<Model, SetpointSimulator> {
public:
    template <class... ModelArguments>
    SetpointModelSimulator(double temperature, double setpoint, ModelArguments&&... arguments)
        : ModelSimulator<Model, SetpointSimulator>(std::forward<ModelArguments>(arguments)...)
    {
        this->setTemperature(temperature);
        this->setSetpoint(setpoint);
    }
    // The hooks of the kind read the model through setpointInstrument(): none may run once
    // this level is gone.
    ~SetpointModelSimulator() override { this->stop(); }

protected:
    SetpointInstrument& setpointInstrument() override { return this->model_; }
};
