#include "support/switchbox_bench.h"

#include "devices/switchbox/switchbox_window.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/radio_button.h"
#include "interface/interface_window.h"
#include "platform/port_names.h"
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
    c.addButton->onClick();
    return boxOn(port, prt);
}

SwitchboxWindow* SwitchboxBenchTest::boxOn(const QString& port, bool prt)
{
    const QString device = prt ? QStringLiteral("Dravenor PRT Switch") : QStringLiteral("Dravenor TC Switch");
    return switchboxNamed(device + QStringLiteral(" on ") + port);
}
