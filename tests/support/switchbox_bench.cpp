#include "support/switchbox_bench.h"

#include "devices/switchbox/switchbox_window.h"
#include "forms/label.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/radio_button.h"
#include "interface/interface_window.h"
#include "platform/port_names.h"
#include "platform/manual_wait_hook.h"
#include "sim/pty_simulator.h"

void SwitchboxBenchTest::setUpBench(const QStringList& boxPorts,
                                    const std::vector<std::pair<QString, PtySimulator*>>& others)
{
    for (const QString& port : boxPorts) {
        auto sim = std::make_unique<SwitchboxSimulator>();
        mapComNameForTest(port, sim->devicePath());
        boxSims_[port] = std::move(sim);
    }
    for (const auto& [port, sim] : others)
        mapComNameForTest(port, sim->devicePath());
    selector()->RefreshPortTree();
    setManualWaitHook([this] { duringWait(); });
}

void SwitchboxBenchTest::boxesSwitched()
{
    for (const auto& [port, sim] : boxSims_) {
        if (!sim->isOpen())
            continue;   // a dead line takes nothing
        SwitchboxWindow* box = boxOn(port, true);
        if (!box)
            box = boxOn(port, false);
        if (!box || !box->portOpen())
            continue;
        bool selected = false;
        const int relay = box->Label12->caption().mid(1, 2).toInt(&selected);
        if (selected)
            sim->waitForRelay(relay);
    }
}

SwitchboxWindow* SwitchboxBenchTest::addBox(SwitchboxAttachment& attachment, SwitchboxAttachment::Side side,
                                            const QString& port, bool prt)
{
    SwitchboxAttachment::SideComponents& c = attachment.side(side);
    c.portList->setText(port);
    if (prt || !c.thermocoupleKind)
        c.prtKind->setChecked(true);
    else
        c.thermocoupleKind->setChecked(true);
    SwitchboxWindow* const before = boxOn(port, prt);
    c.addButton->onClick();
    SwitchboxWindow* const box = boxOn(port, prt);
    // A box placed selects channel 1 as it opens its port: readings through it start
    // there once its simulator has taken the selection.
    if (box && box != before && box->portOpen() && boxSims_.count(port))
        boxSims_.at(port)->waitForRelay(1);
    return box;
}

SwitchboxWindow* SwitchboxBenchTest::boxOn(const QString& port, bool prt)
{
    const QString device = prt ? QStringLiteral("Dravenor PRT Switch") : QStringLiteral("Dravenor TC Switch");
    return switchboxNamed(device + QStringLiteral(" on ") + port);
}
