#pragma once

// A network block window's own timers (the poll timer, the pause before each request, the
// connect watchdog) run on the program's clock as the program runs them, the loopback
// instrument catching up before every tick: seconds of silence, Starts and reconnections
// go by in a moment, with no request paced by hand.

#include "devices/blocks/network_block_window.h"
#include "devices/common/transports/network_connection.h"
#include "sim/loopback_tcp_peer.h"
#include "support/program_clock_run.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <functional>
#include <tuple>

class NetworkWindowRun {
public:
    NetworkWindowRun(NetworkBlockWindow& window, LoopbackTcpPeer& instrument) : window_(window), instrument_(instrument) {}

    // What the window wrote has reached the instrument and what the instrument sent has been
    // read: rounds of events in which nothing moves on the line, the connection included.
    bool settle()
    {
        const auto line = [&] {
            QTcpSocket* peer = instrument_.connection();
            const qint64 queued = peer ? peer->bytesToWrite() + peer->bytesAvailable() : 0;
            return std::make_tuple(instrument_.heard.size(), instrument_.bytesSentInAll(), instrument_.connections,
                                   queued, window_.network().connection().socket().state());
        };
        auto state = line();
        int quiet = 0;
        return processEventsUntil([&] {
            QCoreApplication::processEvents();
            const auto now = line();
            quiet = now == state ? quiet + 1 : 0;
            state = now;
            return quiet >= 4;
        });
    }

    // Runs the window for up to ms of the program's clock; true as soon as done holds.
    bool until(qint64 ms, const std::function<bool()>& done)
    {
        ProgramClockRun run([&] { return settle(); }, [] {});
        run.runTimers(window_.pollTimer, {window_.Timer1, window_.Timer2});
        for (qint64 t = 0; t < ms && !run.stuck(); t += ProgramClockRun::stepMs) {
            run.run(ProgramClockRun::stepMs);
            if (done())
                return true;
        }
        return false;
    }
    void runFor(qint64 ms)
    {
        until(ms, [] { return false; });
    }

private:
    NetworkBlockWindow& window_;
    LoopbackTcpPeer& instrument_;
};
