#pragma once

#include "devices/readouts/fluke_reading_window.h"
#include "forms/memo.h"
#include "forms/string_grid.h"
#include "logger/datalogger_window.h"
#include "sim/fluke_reading_simulator.h"
#include "support/placed_instrument.h"

#include <QPoint>
#include <algorithm>
#include <functional>
#include <memory>

// One Fluke or Hart reading window placed on COM5 with its instrument.
template <class Window>
class FlukeReadingTest : public PlacedInstrumentTest<Window, FlukeReadingSimulator> {
protected:
    using Base = PlacedInstrumentTest<Window, FlukeReadingSimulator>;
    using Kind = FlukeReadingSimulator::Kind;

    void placeReader(const QString& deviceName, Kind kind,
                     const std::function<void(FlukeReadingInstrument&)>& setUp = {})
    {
        auto simulator = std::make_unique<FlukeReadingSimulator>(kind);
        if (setUp)
            simulator->change(setUp);
        this->placeInstrument(deviceName, std::move(simulator));
    }
    // The enable tick of a row clicked, as the user clicks it.
    void clickTick(int row)
    {
        const QPoint at = this->window->StringGrid1->cellRect(6, row).center();
        this->window->gridMouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    }
    QString cell(int col, int row) const { return this->window->StringGrid1->cells(col, row); }
    // The log lines that hold the text.
    int logLinesWith(const QString& text) const
    {
        const QStringList lines = this->logLines();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }
    // Waits until the instrument has heard and answered everything the window wrote.
    void heard() { this->answered(*this->sim, *this->window); }
    // Ticks until done holds (at most 40 ticks of a second), each once the instrument
    // heard and answered what the window wrote.
    bool tickUntil(const std::function<bool()>& done)
    {
        heard();
        for (int i = 0; i < 40 && !done(); ++i) {
            this->runWindow(this->window, 1000);
            heard();
        }
        return done();
    }
    // The instrument falls silent once what it answered before has been read.
    void fallSilent()
    {
        heard();
        this->silence();
        heard();
    }
    // Ticks until the instrument has heard n requests.
    void pollUntil(int n)
    {
        tickUntil([&] { return this->sim->requestCount() >= n; });
    }
    // The live channels' names and values, in the datalogger's order.
    QStringList liveNames() const
    {
        QStringList names;
        TDataloggerWindow* logger = this->datalogger();
        for (int row = 1; row <= logger->liveChannelCount(); ++row)
            names << logger->DataGrid->cells(0, row);
        return names;
    }
};
