#pragma once

#include "devices/common/frames/modbus_register_window.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "sim/modbus_rtu_simulator.h"
#include "support/started_program.h"
#include "support/wait_until.h"

// The baths read one Modbus register at a time, in the started program against the
// register simulator, their timer run on the program's clock.
class ModbusRegisterBathTest : public StartedProgramTest {
protected:
    // Places the bath on COM3, answered by the simulator, and presses Start Device.
    template <class Window>
    Window* startOn(const QString& deviceName)
    {
        auto* w = placeWindow<Window>(deviceName, QStringLiteral("COM3"), &sim);
        if (w)
            w->Button9Click();
        return w;
    }
    // One tick of ModbusTimer once `bytes` have arrived (0: the bath is silent).
    static void tick(ModbusRegisterWindow* window, int bytes = 7)
    {
        Clock::advanceMs(window->ModbusTimer->interval());
        if (bytes > 0)
            waitUntil([window, bytes] { return window->port().bytesWaiting() >= bytes; }, 3000);
        window->ModbusTimerTimer();
    }
    static QStringList logLines(const ModbusRegisterWindow* window) { return window->Memo1->lines().toStringList(); }
    static QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
    static QString row(const ModbusRegisterWindow* window, int r)
    {
        QStringList cells;
        for (int col = 1; col <= 2; ++col)
            cells << window->StringGrid1->cells(col, r);
        return cells.join(QLatin1Char('|'));
    }

    ModbusRtuSimulator sim;
};
