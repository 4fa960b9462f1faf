#pragma once

#include "sim/pty_simulator.h"

#include <functional>
#include <utility>

// A simulator on a pseudo-terminal that cuts and answers requests as its model says.
// A test reads and changes the model under the harness's lock; the hooks run under it.
template <class Model>
class ModelSimulator : public PtySimulator {
public:
    ModelSimulator() : PtySimulator(QByteArray()) { setTerminator(model_.terminator()); }
    ~ModelSimulator() override { stop(); }

    void change(const std::function<void(Model&)>& edit)
    {
        update([&] { edit(model_); });
    }
    // What `get` reads of the model.
    template <class Get>
    auto read(Get get)
    {
        decltype(get(std::as_const(model_))) value{};
        update([&] { value = get(std::as_const(model_)); });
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
