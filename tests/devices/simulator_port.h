#pragma once

#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "sim/pty_simulator.h"

#include <gtest/gtest.h>

// The program's own serial port on a simulator's pseudo-terminal, for tests that show
// what a simulator answers.
class SimulatorPort {
public:
    explicit SimulatorPort(PtySimulator& sim) : sim_(sim)
    {
        mapComNameForTest(QStringLiteral("COM7"), sim.devicePath());
        opened_ = port_.open(QStringLiteral("COM7")) && port_.configure({9600, 8, 'N', 1});
    }
    ~SimulatorPort() { clearTestComMappings(); }
    SimulatorPort(const SimulatorPort&) = delete;
    SimulatorPort& operator=(const SimulatorPort&) = delete;

    bool opened() const { return opened_; }

    // Writes the bytes and returns what the simulator sent back once it has heard
    // `requests` more requests (an immediate reply is waiting by then).
    QByteArray ask(const QByteArray& bytes, int requests = 1)
    {
        const int before = sim_.requestCount();
        EXPECT_TRUE(port_.write(bytes));
        EXPECT_TRUE(sim_.waitForRequests(before + requests));
        return port_.read(4096);
    }

private:
    PtySimulator& sim_;
    SerialPort port_;
    bool opened_ = false;
};
