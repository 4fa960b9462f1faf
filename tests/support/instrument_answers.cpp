#include "support/instrument_answers.h"

#include "devices/common/frames/instrument_window.h"
#include "sim/pty_simulator.h"
#include "support/wait_until.h"

void waitForInstrumentAnswers(InstrumentWindow& window)
{
    SerialPort& port = window.port();
    PtySimulator* sim = PtySimulator::onLine(port.devicePath());
    if (sim) {
        sim->waitUntilLineHeard();
        if (!sim->repliesPending())
            return;
    }
    // A reply sent late or in parts on purpose gets the moment of real time it always had.
    waitUntil([&port] { return port.bytesWaiting() > 0; }, 25);
}
