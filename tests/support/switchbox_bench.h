#pragma once

#include "devices/switchbox/switchbox_attachment.h"
#include "sim/switchbox_simulator.h"
#include "support/started_program.h"

#include <QStringList>
#include <map>
#include <memory>
#include <utility>

class PtySimulator;
class SwitchboxWindow;

// The program with switchbox simulators on serial ports it lists as its own, so a
// master window placed afterwards offers them in its port choosers and its Add places
// real box windows on them, as on a bench.
class SwitchboxBenchTest : public StartedProgramTest {
protected:
    // Puts a switchbox simulator on each of boxPorts and the given simulators on their
    // ports, and lists all of them in the port tree. Call before placing the master.
    void setUpBench(const QStringList& boxPorts, const std::vector<std::pair<QString, PtySimulator*>>& others = {});
    SwitchboxSimulator& boxSim(const QString& port) { return *boxSims_.at(port); }
    // Chooses the port and the kind on the master's side and presses its Add; the box
    // window placed, or null.
    SwitchboxWindow* addBox(SwitchboxAttachment& attachment, SwitchboxAttachment::Side side, const QString& port,
                            bool prt = true);
    // The box window captioned "<device> on <port>", or null.
    static SwitchboxWindow* boxOn(const QString& port, bool prt = true);

    // Each box simulator has taken the relay its box window selected last. A master
    // measures a box channel after a settling wait, which passes at once on the manual
    // clock; this stands in for the real time in which the box switches, and runs at
    // each such wait.
    void boxesSwitched();
    void duringWait() override
    {
        boxesSwitched();
        instrumentsAnswered();
    }

private:

    std::map<QString, std::unique_ptr<SwitchboxSimulator>> boxSims_;
};
