#pragma once

#include "devices/switchbox/vexa7_window.h"
#include "forms/forms.h"
#include "interface/select_units_window.h"
#include "platform/clock.h"
#include "sim/vexa7_simulator.h"
#include "support/grid_clicks.h"
#include "support/switchbox_bench.h"
#include "support/wait_until.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// A Vexa-7 placed from the palette on COM6, where its simulator answers, with switchbox
// simulators on COM7, COM8 and COM9 for its Add.
class Vexa7Test : public SwitchboxBenchTest {
protected:
    void SetUp() override
    {
        SwitchboxBenchTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        setUpBench({QStringLiteral("COM7"), QStringLiteral("COM8"), QStringLiteral("COM9")},
                   {{QStringLiteral("COM6"), &sim}});
        vexa = placeWindow<TVexa7Window>(QStringLiteral("Dravenor Vexa-7"), QStringLiteral("COM6"), &sim);
        ASSERT_NE(vexa, nullptr);
        answerDuringWaits(sim, vexa);
    }

    // Half a second of program time: the switching step a second after it was switched
    // on, then the reply reader while a reply is awaited. Each first lets the instrument
    // answer what it was sent, as the real half second would.
    void step()
    {
        Clock::advanceMs(500);
        if (vexa->Timer2->enabled()) {
            if ((switchingAge += 500) >= 1000) {
                switchingAge = 0;
                answered(sim, *vexa);
                vexa->Timer2Timer();
            }
        } else {
            switchingAge = 0;
        }
        if (vexa->Timer1->enabled()) {
            answered(sim, *vexa);
            vexa->pollTick();
        }
    }
    // Steps until done holds, at most maxMs of program time.
    void runUntil(const std::function<bool()>& done, int maxMs = 60000)
    {
        for (int t = 0; t < maxMs && !done(); t += 500)
            step();
    }

    // Opens the units dialog from a row's units cell, chooses a unit and presses OK;
    // gives back the unit the dialog opened on.
    int chooseUnitsInDialog(int row, int unit)
    {
        int openedOn = -1;
        QTimer::singleShot(0, SelectUnitsWindow, [&] {
            openedOn = SelectUnitsWindow->ComboBox1->itemIndex();
            SelectUnitsWindow->ComboBox1->setItemIndex(unit);
            SelectUnitsWindow->Button1Click();
        });
        const QPoint at = vexa->StringGrid1->cellRect(2, row).center();
        vexa->gridMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
        return openedOn;
    }

    void clickLogFlag(int row) { ::clickLogFlag(*vexa, row); }

    Vexa7Simulator sim;
    TVexa7Window* vexa = nullptr;
    int switchingAge = 0;
};
