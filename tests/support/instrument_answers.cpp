#include "support/instrument_answers.h"

#include "devices/common/instrument_window.h"
#include "sim/pty_simulator.h"
#include "support/wait_until.h"

void waitForInstrumentAnswers(InstrumentWindow& window)
{
    SerialPort& port = window.port();
    if (PtySimulator* sim = PtySimulator::onLine(port.devicePath())) {
        sim->waitUntilLineHeard();
        return;
    }
    waitUntil([&port] { return port.bytesWaiting() > 0; }, 25);
}
