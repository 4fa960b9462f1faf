#pragma once

#include "devices/precision/vexa2_window.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "sim/vexa2_simulator.h"
#include "support/switchbox_bench.h"
#include "support/wait_until.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

// A Vexa-2 family window placed from the palette on COM6, where its simulator answers,
// with a switchbox simulator on COM5 for its Add, run on the program's clock: every
// timer fires when its interval has passed.
template <class Window>
class Vexa2FamilyTest : public SwitchboxBenchTest {
protected:
    Vexa2FamilyTest(const char* deviceName) : deviceName_(QString::fromLatin1(deviceName)) {}

    void SetUp() override
    {
        SwitchboxBenchTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        setUpBench({QStringLiteral("COM5")}, {{QStringLiteral("COM6"), &sim}});
        vexa = placeWindow<Window>(deviceName_, QStringLiteral("COM6"), &sim);
        ASSERT_NE(vexa, nullptr);
        // The program's waits give the instrument the time to take and answer what it was sent.
        answerDuringWaits(sim, vexa);
    }

    // 100 ms of program time; a timer whose interval has passed since it was enabled fires.
    void step()
    {
        Clock::advanceMs(100);
        const std::pair<Timer*, std::function<void()>> timers[] = {
            {vexa->Timer2, [this] { vexa->Timer2Timer(); }},
            {vexa->Timer3, [this] { vexa->Timer3Timer(); }},
            {vexa->Timer1, [this] {
                 answered(sim, *vexa);
                 vexa->pollTick();
                 // The reply is in: the reader rests until the next request.
                 if (!vexa->Timer1->enabled() && (vexa->Timer2->enabled() || vexa->Timer3->enabled()))
                     ++repliesRead_;
             }},
        };
        for (const auto& [timer, fire] : timers) {
            if (!timer->enabled()) {
                ages_.erase(timer);
                continue;
            }
            if ((ages_[timer] += 100) >= timer->interval()) {
                ages_[timer] = 0;
                fire();
            }
        }
    }
    // Steps until done holds, at most maxMs of program time; whether it came to hold.
    bool runUntil(const std::function<bool()>& done, int maxMs = 60000)
    {
        for (int t = 0; t < maxMs && !done(); t += 100)
            step();
        return done();
    }
    // Runs until `count` more replies were read; the next request is not sent yet, so
    // what the simulator is told now answers it.
    bool repliesRead(int count)
    {
        const int target = repliesRead_ + count;
        return runUntil([&] { return repliesRead_ >= target; });
    }
    QStringList cycleLog() const { return vexa->Memo2->lines().toStringList(); }
    // Logs one grid row alone, as its flag clicks would once the row is shown.
    void logOnly(int row)
    {
        for (std::size_t i = 1; i < vexa->RowLogFlags.size(); ++i)
            vexa->RowLogFlags[i] = int(i) == row;
    }
    // A PRT box added on COM5 through input B's Add; input B reads the relay it selects.
    SwitchboxWindow* addBoxOnB()
    {
        SwitchboxWindow* box = addBox(vexa->attachment(), SwitchboxAttachment::Side::B, QStringLiteral("COM5"));
        sim.attachSwitchbox(&boxSim(QStringLiteral("COM5")));
        return box;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (int row = 1; row < vexa->StringGrid1->rowCount(); ++row)
            names << vexa->StringGrid1->cells(0, row);
        return names;
    }

    Vexa2Simulator sim;
    Window* vexa = nullptr;

private:
    QString deviceName_;
    std::map<Timer*, int> ages_;
    int repliesRead_ = 0;
};
