// What every master thermometer does with the switchboxes in front of it, told once for
// all of them: Add names the box it placed, and a box whose line dies is a box that is
// not there.
#include "devices/precision/ombrel_sb_window.h"
#include "devices/precision/pyxant_sb_window.h"
#include "devices/precision/vexa22_window.h"
#include "devices/precision/vexa2_window.h"
#include "devices/switchbox/martel3001_window.h"
#include "devices/switchbox/switchbox_attachment.h"
#include "devices/switchbox/switchbox_window.h"
#include "devices/switchbox/vexa1_window.h"
#include "devices/switchbox/vexa7_window.h"
#include "forms/forms.h"
#include "logger/datalogger_window.h"
#include "sim/martel3001_simulator.h"
#include "sim/ombrel_simulator.h"
#include "sim/pyxant_simulator.h"
#include "sim/vexa1_simulator.h"
#include "sim/vexa2_simulator.h"
#include "sim/vexa7_simulator.h"
#include "support/grid_clicks.h"
#include "support/scripted_dialogs.h"
#include "support/switchbox_bench.h"
#include "timer_stepper.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Side = SwitchboxAttachment::Side;
using Timers = std::vector<std::pair<Timer*, std::function<void()>>>;

// One master window class and how a test drives it.
struct Master {
    const char* device;   // the palette name
    Side side;            // the input its boxes go on
    bool addsThermocoupleBoxes;
    std::function<SwitchboxAttachment&(Form*)> attachment;
    // The instrument on the master's port; null for a master the test does not start.
    std::function<std::unique_ptr<PtySimulator>()> instrument;
    std::function<Timers(Form*)> timers;
    // After Start: what makes a box channel one of the rows measured.
    std::function<void(Form*)> afterStart = [](Form*) {};
    // The log where the master says why a row was not measured.
    std::function<QStringList(Form*)> log = [](Form* w) { return w->component<Memo>("Memo1")->lines().toStringList(); };
};

template <class W>
W* as(Form* w)
{
    return dynamic_cast<W*>(w);
}

const Master vexa7{"Dravenor Vexa-7", Side::A, true, [](Form* w) -> SwitchboxAttachment& { return as<TVexa7Window>(w)->attachment(); },
                   [] { return std::make_unique<Vexa7Simulator>(); },
                   [](Form* w) {
                       auto* v = as<TVexa7Window>(w);
                       return Timers{{v->Timer2, [v] { v->Timer2Timer(); }}, {v->Timer1, [v] { v->pollTick(); }}};
                   }};
const Master vexa7B{"Dravenor Vexa-7", Side::B, true, vexa7.attachment, nullptr, nullptr};
const Master vexa1{"Dravenor Vexa-1", Side::B, true, [](Form* w) -> SwitchboxAttachment& { return as<TVexa1Window>(w)->attachment(); },
                   [] { return std::make_unique<Vexa1Simulator>(); },
                   [](Form* w) {
                       auto* v = as<TVexa1Window>(w);
                       return Timers{{v->Timer1, [v] { v->pollTick(); }},
                                     {v->Timer2, [v] { v->Timer2Timer(); }},
                                     {v->Timer3, [v] { v->Timer3Timer(); }}};
                   }};
const Master martel{"Martel 3001", Side::A, true,
                    [](Form* w) -> SwitchboxAttachment& { return as<TMartel3001Window>(w)->attachment(); },
                    [] { return std::make_unique<Martel3001Simulator>(); },
                    [](Form* w) {
                        auto* m = as<TMartel3001Window>(w);
                        return Timers{{m->Timer1, [m] { m->pollTick(); }},
                                      {m->Timer3, [m] { m->Timer3Timer(); }},
                                      {m->Timer4, [m] { m->Timer4Timer(); }}};
                    }};
const Master ombrelSB{"Dravenor Ombrel-SB", Side::A, true,
                      [](Form* w) -> SwitchboxAttachment& { return as<TOmbrelSBWindow>(w)->attachment(); },
                      [] { return std::make_unique<OmbrelSimulator>(); },
                      [](Form* w) {
                          auto* o = as<TOmbrelSBWindow>(w);
                          return Timers{{o->Timer1, [o] { o->pollTick(); }}};
                      }};
const Master pyxantSB{"Dravenor PYXANT-SB", Side::A, true,
                      [](Form* w) -> SwitchboxAttachment& { return as<TPyxantSBWindow>(w)->attachment(); },
                      [] { return std::make_unique<PyxantSimulator>(); },
                      [](Form* w) {
                          auto* p = as<TPyxantSBWindow>(w);
                          return Timers{{p->Timer2, [p] { p->Timer2Timer(); }},
                                        {p->Timer3, [p] { p->Timer3Timer(); }},
                                        {p->Timer1, [p] { p->pollTick(); }}};
                      },
                      // Box channel 1 is the third row, not logged until the user ticks it.
                      [](Form* w) { clickLogFlag(*as<TPyxantSBWindow>(w), 3); }};
const Master vexa2{"Dravenor Vexa-2", Side::B, false, [](Form* w) -> SwitchboxAttachment& { return as<TVexa2Window>(w)->attachment(); },
                   [] { return std::make_unique<Vexa2Simulator>(); },
                   [](Form* w) {
                       auto* v = as<TVexa2Window>(w);
                       return Timers{{v->Timer2, [v] { v->Timer2Timer(); }},
                                     {v->Timer3, [v] { v->Timer3Timer(); }},
                                     {v->Timer1, [v] { v->pollTick(); }}};
                   },
                   [](Form*) {},
                   // The box steps are told in the window's cycle log.
                   [](Form* w) { return as<TVexa2Window>(w)->Memo2->lines().toStringList(); }};
const Master vexa22{"Dravenor Vexa-22", Side::B, false,
                    [](Form* w) -> SwitchboxAttachment& { return as<TVexa22Window>(w)->attachment(); }, nullptr, nullptr};

const QString prtBox = QStringLiteral("Dravenor PRT Switch");
const QString tcBox = QStringLiteral("Dravenor TC Switch");

// ---------------------------------------------------------------- Add

// A box of the other kind is open before the master's Add places its own box. The
// box lists hold PRT boxes before thermocouple boxes, so the box just placed is not
// always the last entry.
struct AddCase {
    const Master* master;
    const char* what;
    std::vector<std::pair<QString, QString>> openBefore;   // device, port
    bool addsPrt;
    const char* addPort;
};

class AddNamesTheBoxJustPlaced : public SwitchboxBenchTest, public testing::WithParamInterface<AddCase> {};

TEST_P(AddNamesTheBoxJustPlaced, WhateverKindsAreOpen)
{
    const AddCase& c = GetParam();
    setUpBench({QStringLiteral("COM7"), QStringLiteral("COM8"), QStringLiteral("COM9")});
    for (const auto& [device, port] : c.openBefore)
        ASSERT_NE(place(device, port), nullptr) << device.toStdString();
    Form* master = place(QString::fromLatin1(c.master->device), QStringLiteral("COM6"));
    ASSERT_NE(master, nullptr);
    SwitchboxAttachment& boxes = c.master->attachment(master);
    scriptedDialogs().clear();

    SwitchboxWindow* added = addBox(boxes, c.master->side, QString::fromLatin1(c.addPort), c.addsPrt);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(boxes.boxName(c.master->side), added->caption());
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty()) << scriptedDialogs().texts().join(" | ").toStdString();
    // Every open box is on offer.
    EXPECT_EQ(boxes.side(c.master->side).boxList->items().size(), qsizetype(c.openBefore.size()) + 2);
}

std::vector<AddCase> addCases()
{
    std::vector<AddCase> cases;
    for (const Master* m : {&vexa7, &vexa7B, &vexa1, &martel, &ombrelSB, &pyxantSB, &vexa2, &vexa22}) {
        cases.push_back({m, "a thermocouple box open, a PRT box added", {{tcBox, "COM7"}}, true, "COM8"});
        if (m->addsThermocoupleBoxes)
            cases.push_back({m, "a PRT box open, a thermocouple box added", {{prtBox, "COM7"}}, false, "COM8"});
        else
            cases.push_back({m, "a PRT box, then a thermocouple box open, a PRT box added",
                             {{prtBox, "COM7"}, {tcBox, "COM8"}}, true, "COM9"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMaster, AddNamesTheBoxJustPlaced, testing::ValuesIn(addCases()),
                         [](const testing::TestParamInfo<AddCase>& info) {
                             QString name = QString::fromLatin1(info.param.master->device)
                                            + (info.param.master->side == Side::A ? "A" : "B")
                                            + QString::number(info.index % 2);
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return name.toStdString();
                         });

// ---------------------------------------------------------------- a box whose line dies

class ABoxWhoseLineDies : public SwitchboxBenchTest, public testing::WithParamInterface<const Master*> {};

TEST_P(ABoxWhoseLineDies, IsClosedAndItsRowsReadMissing)
{
    const Master& m = *GetParam();
    std::unique_ptr<PtySimulator> instrument = m.instrument();
    ASSERT_TRUE(instrument->isOpen());
    setUpBench({QStringLiteral("COM8")}, {{QStringLiteral("COM6"), instrument.get()}});
    auto* master = dynamic_cast<ThermometerWindow*>(place(QString::fromLatin1(m.device), QStringLiteral("COM6"), instrument.get()));
    ASSERT_NE(master, nullptr);
    SwitchboxWindow* box = addBox(m.attachment(master), m.side, QStringLiteral("COM8"));
    ASSERT_NE(box, nullptr);
    answerDuringWaits(*instrument, master);
    TimerStepper stepper(master, m.timers(master));
    // Before each timer, the boxes have taken their relays and the instrument has
    // answered what it was sent, as the real time between ticks would let them.
    stepper.beforeFiring = [&] {
        boxesSwitched();
        answered(*instrument, *master);
    };

    master->Button1Click();
    m.afterStart(master);
    // Switched by the master at least once: its Add and the master's Start each put the
    // box on channel 1 first.
    ASSERT_TRUE(stepper.runUntil([&] { return boxSim(QStringLiteral("COM8")).requestCount() >= 3; }));

    boxSim(QStringLiteral("COM8")).hangUp();
    const QString why = QStringLiteral(" not measured: switchbox ") + box->caption() + QStringLiteral(" has its port closed");
    ASSERT_TRUE(stepper.runUntil([&] { return !m.log(master).filter(why).isEmpty(); }))
        << m.log(master).join(QLatin1Char('\n')).toStdString();
    // The box says its port is closed and switches nothing more.
    EXPECT_FALSE(box->portOpen());
    EXPECT_EQ(box->Label11->caption(), QStringLiteral(" Port Closed"));
    // The row the master could not switch to reads missing, in its grid and at the datalogger.
    const QString row = m.log(master).filter(why).first().section(why, 0, 0);
    int gridRow = 0;
    for (int r = 1; r < master->StringGrid1->rowCount(); ++r)
        if (master->StringGrid1->cells(0, r) == row)
            gridRow = r;
    ASSERT_GT(gridRow, 0) << row.toStdString();
    ASSERT_TRUE(stepper.runUntil([&] { return master->StringGrid1->cells(1, gridRow) == QStringLiteral("-1000"); }));
    ASSERT_NE(datalogger(), nullptr);
    bool handedOver = false;
    for (int r = 1; r < datalogger()->DataGrid->rowCount(); ++r)
        handedOver = handedOver
                     || (datalogger()->DataGrid->cells(0, r).contains(QLatin1Char(' ') + row + QLatin1Char(' '))
                         && datalogger()->DataGrid->cells(1, r).startsWith(QStringLiteral("-1000")));
    EXPECT_TRUE(handedOver);
}

INSTANTIATE_TEST_SUITE_P(EveryMaster, ABoxWhoseLineDies, testing::Values(&vexa7, &vexa1, &martel, &ombrelSB, &pyxantSB, &vexa2),
                         [](const testing::TestParamInfo<const Master*>& info) {
                             QString name = QString::fromLatin1(info.param->device);
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return name.toStdString();
                         });

}
