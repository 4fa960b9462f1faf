#pragma once

#include "devices/common/frames/bisynch_modbus_window.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "support/started_program.h"
#include "sim/libmodbus_rtu_server.h"
#include "support/wait_until.h"

#include <QByteArray>

// Windows whose instrument speaks EI-Bisynch or Modbus RTU (the engine's windows and the
// Dravenor blocks) in the started program, their timers run on the program's clock.
class EngineWindowTest : public StartedProgramTest {
protected:
    // Moves the clock by the timer's interval and runs its tick when it is enabled, once
    // an answer to what went out before has begun to arrive (or waitMs of real time passed:
    // 0 where the instrument is silent).
    static bool fire(InstrumentWindow* window, Timer* timer, int waitMs = 1500)
    {
        if (!timer->enabled())
            return false;
        Clock::advanceMs(timer->interval());
        if (waitMs > 0)
            waitUntil([window] { return window->port().bytesWaiting() > 0; }, waitMs);
        timer->onTimer();
        return true;
    }
    // Ticks of the timer that runs the window's cycle.
    template <class Window>
    static void cycle(Window* window, int ticks, int waitMs = 1500)
    {
        for (int i = 0; i < ticks; ++i)
            fire(window, cycleTimer(window), waitMs);
    }
    template <class Window>
    static Timer* cycleTimer(Window* window)
    {
        return window->protocol() == DetectedProtocol::ModbusRtu ? window->ModbusTimer : window->BlockTimer;
    }
    // Cycle ticks against libmodbus's server until the condition holds, each once the answer
    // to the request awaited has begun to arrive: a tick before it would be a quiet one, which
    // restarts the window. The window writes a frame a byte at a time, and the server drops
    // one whose bytes a stall of the machine spread out: the ticks go on for as long as the
    // window's restart and its wait for the lost frame's answer take, and the frame goes again.
    static void tickUntil(BisynchModbusWindow* window, const std::function<bool()>& done)
    {
        const qint64 start = Clock::monotonicMs();
        while (!done() && Clock::monotonicMs() - start < 20000) {
            Clock::advanceMs(window->ModbusTimer->interval());
            if (window->awaitingReply())
                waitUntil([window] { return window->port().bytesWaiting() > 0; });
            window->ModbusTimerTimer();
        }
    }
    // The setpoint typed in the dialog while the window's real poll timer is held: on a slow
    // machine its tick would come in the dialog's event loop, write the setpoint or restart
    // the window at a tick with no answer yet, ahead of the test's own ticks.
    void typeSetpointWithTimerHeld(InstrumentWindow* window, const QString& text)
    {
        const bool polling = window->pollTimer->enabled();
        window->pollTimer->setEnabled(false);
        typeSetpointInDialog(window, text);
        window->pollTimer->setEnabled(polling);
    }
    static QStringList logLines(const InstrumentWindow* window) { return window->logMemo->lines().toStringList(); }
    static QString log(const InstrumentWindow* window) { return logLines(window).join(QLatin1Char('\n')); }
    static QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
};
