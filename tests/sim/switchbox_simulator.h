#pragma once

#include "sim/pty_simulator.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// A Dravenor PRT or thermocouple switchbox: takes the four-character relay selections
// "C01R" to "C08R" and "C09T" to "C16T", with no terminator, and says nothing. A
// thermometer simulator behind the box reads the relay it has selected.
class SwitchboxSimulator : public PtySimulator {
public:
    SwitchboxSimulator();
    ~SwitchboxSimulator() override;

    // The relay selected last, 0 before the first selection; safe from any thread,
    // another simulator's hooks included.
    int selectedRelay() const { return relay_; }
    // Waits in real time, bounded, until the box has selected relay; true when it has.
    bool waitForRelay(int relay, int timeoutMs = 5000) const;

protected:
    QByteArray answer(const QByteArray& request) override;
    qsizetype requestLength(const QByteArray& pending, const QByteArray& terminator) override;

private:
    std::atomic<int> relay_{0};
    mutable std::mutex relayMutex_;
    mutable std::condition_variable relayChanged_;
};
