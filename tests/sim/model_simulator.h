#pragma once

#include "sim/pty_simulator.h"

#include <functional>
#include <utility>

// A simulator on a pseudo-terminal that cuts and answers requests as its model says.
// A test reads and changes the model under the harness's lock; the hooks run under it.
// Base is the harness, or a kind of simulator on it that tests use without knowing the
// model (SetpointSimulator); the model is made of the constructor's arguments.
template <class Model, class Base = PtySimulator>
class ModelSimulator : public Base {
public:
    template <class... ModelArguments>
    explicit ModelSimulator(ModelArguments&&... arguments) : model_(std::forward<ModelArguments>(arguments)...)
    {
        this->setTerminator(model_.terminator());
    }
    ~ModelSimulator() override { this->stop(); }

    void change(const std::function<void(Model&)>& edit)
    {
        this->update([&] { edit(model_); });
    }
    // What `get` reads of the model.
    template <class Get>
    auto read(Get get)
    {
        decltype(get(std::as_const(model_))) value{};
        this->update([&] { value = get(std::as_const(model_)); });
        return value;
    }

protected:
    QByteArray answer(const QByteArray& request) override { return model_.answer(request); }
    qsizetype requestLength(const QByteArray& pending, const QByteArray&) override
    {
        return model_.requestLength(pending);
    }

    Model model_;
};
