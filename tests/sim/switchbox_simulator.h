#pragma once

#include "sim/model_simulator.h"
#include "sim/switchbox_models.h"

#include <condition_variable>
#include <mutex>

// A Dravenor PRT or thermocouple switchbox on a pseudo-terminal (its answers:
// SwitchboxInstrument). A thermometer simulator behind the box reads the relay it has selected.
class SwitchboxSimulator : public ModelSimulator<SwitchboxInstrument> {
public:
    ~SwitchboxSimulator() override { stop(); }

    // The relay selected last, 0 before the first selection; safe from any thread,
    // another simulator's hooks included.
    int selectedRelay() const { return model_.selectedRelay(); }
    // The box dies: its relays drop, so the input behind it is open, and its line goes
    // dead, so the box window finds its port failed at the next relay it sends.
    void die()
    {
        model_.dropRelays();
        this->hangUp();
    }
    // What a thermometer model behind the box reads its relay from.
    const SwitchboxInstrument& relays() const { return model_; }
    // Waits in real time, bounded, until the box has selected relay; true when it has.
    bool waitForRelay(int relay, int timeoutMs = 5000) const
    {
        std::unique_lock lock(relayMutex_);
        return relayChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return model_.selectedRelay() == relay; });
    }

protected:
    QByteArray answer(const QByteArray& request) override
    {
        const QByteArray reply = ModelSimulator::answer(request);
        // Taken after the relay changed, so a waiter either saw the change or is woken.
        { std::lock_guard lock(relayMutex_); }
        relayChanged_.notify_all();
        return reply;
    }

private:
    mutable std::mutex relayMutex_;
    mutable std::condition_variable relayChanged_;
};

// The relays of a simulated box, or none.
inline const SwitchboxInstrument* relaysOf(const SwitchboxSimulator* box)
{
    return box ? &box->relays() : nullptr;
}
