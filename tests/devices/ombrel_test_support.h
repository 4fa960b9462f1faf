#pragma once

#include "devices/precision/ombrel_channel_dialog.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "support/started_program.h"
#include "support/wait_until.h"

#include <QPoint>
#include <functional>

class OmbrelWindowBase;

// Plays the user's part in the next channel setup dialog: `choose` sets its boxes,
// then OK (or Cancel). What the dialog showed when it opened is kept.
struct ScriptedChannelDialog {
    struct Opened {
        QString heading;
        QString rtdType;
        int units = -1;
        QStringList probes;
        bool unitsEnabled = true;
    };
    explicit ScriptedChannelDialog(std::function<void(OmbrelChannelDialog&)> choose = {}, bool ok = true)
    {
        OmbrelChannelDialog::modalRunner = [this, choose, ok](OmbrelChannelDialog& dialog) {
            opened.heading = dialog.Heading->caption();
            opened.rtdType = dialog.RtdTypeBox ? dialog.RtdTypeBox->text() : QString();
            opened.units = dialog.UnitsBox->itemIndex();
            opened.probes = dialog.ProbeBox->items();
            opened.unitsEnabled = dialog.UnitsBox->isEnabled();
            ++shown;
            if (choose)
                choose(dialog);
            return ok ? ModalResult::Ok : ModalResult::Cancel;
        };
    }
    ~ScriptedChannelDialog() { OmbrelChannelDialog::modalRunner = {}; }
    ScriptedChannelDialog(const ScriptedChannelDialog&) = delete;
    ScriptedChannelDialog& operator=(const ScriptedChannelDialog&) = delete;

    Opened opened;
    int shown = 0;
};

inline void clickCell(StringGrid* grid, int col, int row, bool up)
{
    const QPoint at = grid->cellRect(col, row).center();
    if (up)
        grid->onMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    else
        grid->onMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
}

#include "devices/precision/ombrel_window.h"
#include "sim/ombrel_simulator.h"

// A serial Ombrel placed from the palette on COM7, where its simulator answers.
class OmbrelTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(sim.isOpen());
        ombrel = placeWindow<TOmbrelWindow>(QStringLiteral("Dravenor Ombrel-MS"), QStringLiteral("COM7"), &sim);
        ASSERT_NE(ombrel, nullptr);
        // The user-probe queries read their replies after a wait: the instrument answers within it.
        answerDuringWaits(sim, ombrel);
    }

    // Two seconds of program time: the one-shot timers that were due, then the receive tick.
    void step()
    {
        Clock::advanceMs(2000);
        const bool tick = ombrel->Timer1->enabled();
        const bool identify = ombrel->Timer2->enabled();
        const bool query = ombrel->Timer3->enabled();
        // The instrument has answered what it was sent, as the two real seconds would let it.
        answered(sim, *ombrel);
        if (identify)
            ombrel->Timer2Timer();
        if (query)
            ombrel->Timer3Timer();
        if (tick) {
            answered(sim, *ombrel);
            ombrel->pollTick();
        }
    }
    void runUntil(const std::function<bool()>& done, int maxSteps = 40)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
            step();
    }
    QStringList log() const { return ombrel->Memo1->lines().toStringList(); }

    OmbrelSimulator sim;
    TOmbrelWindow* ombrel = nullptr;
};
