/*
 * Collects the grid's readings into a trend history and paints them as a graph. Replies are
 * counted until a point is due, the point goes into trend_, and the graph box is asked to repaint.
 * The range and label controls change graphMin_, graphMax_ or the number pattern, which the next
 * paint reads.
 */
#include "devices/common/frames/instrument_window.h"

#include "devices/common/widgets/instrument_window_style.h"
#include "devices/common/codecs/reply_values.h"
#include "devices/common/widgets/trend_graph_geometry.h"
#include "devices/common/widgets/trend_painter.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/paint_box.h"
#include "forms/string_grid.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/text_tables.h"

#include <QPainter>
#include <cmath>

using namespace instrument_style;

// ---------------------------------------------------------------- trend history and graph

double InstrumentWindow::trendValue(int row) const
{
    return grid ? readingFromCell(grid->cells(1, row)) : missingReading;
}

void InstrumentWindow::addTrendPoint()
{
    std::vector<double> values;
    // Row 0 is the heading, so a grid of 5 rows gives 4 values.
    const int rows = grid ? grid->rowCount() : 0;
    for (int row = 1; row < rows; ++row)
        values.push_back(trendValue(row));
    const double now = Clock::now();
    // Only the fraction of the clock value is kept: 45000.75 is stored as 0.75.
    trend_.addPoint(values, now - std::floor(now));
    if (graphBox)
        graphBox->invalidate();
}

void InstrumentWindow::trendAfterReply()
{
    // Zero or less turns counting off, as in ModbusRegisterWindow, which adds its points at
    // hand-over. With 3, two replies only count and the third adds a point.
    if (trendEvery_ <= 0)
        return;
    if (++repliesSinceTrend_ < trendEvery_)
        return;
    repliesSinceTrend_ = 0;
    addTrendPoint();
}

void InstrumentWindow::PaintTrendGraph(QPainter& painter, const QSize& size)
{
    if (trend_.rowCount() == 0)
        return;
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return;
    // The heading row is taken off the count; without a grid the history's own row count stands
    // in.
    const int traced = grid ? grid->rowCount() - 1 : trend_.rowCount();
    const QString pattern = decimalsBox ? decimalsBox->text() : labelFormats.first();
    const TrendGraphGeometry g =
        computeTrendGraphGeometry(trend_, traced, graphMin_, graphMax_, pattern, w, h);

    paintTrendGraph(painter, size, g);
}

// The entry just past the last preset leaves the limits alone and puts the focus in the maximum
// box for typing. With nothing selected (-1) the boxes only show the limits in force again.
void InstrumentWindow::rangePresetChanged()
{
    const int item = rangeBox ? rangeBox->itemIndex() : 0;
    if (item >= 0 && item < int(std::size(rangePresets))) {
        graphMin_ = rangePresets[item].min;
        graphMax_ = rangePresets[item].max;
        if (graphBox)
            graphBox->invalidate();
    }
    if (maxEdit)
        maxEdit->setText(formatGeneral(graphMax_));
    if (minEdit)
        minEdit->setText(formatGeneral(graphMin_));
    if (item == int(std::size(rangePresets)) && maxEdit)
        maxEdit->setFocus();
}

void InstrumentWindow::applyRange()
{
    double newMax = 0;
    double newMin = 0;
    const bool numbers = maxEdit && minEdit && parseNumber(maxEdit->text(), newMax)
                         && parseNumber(minEdit->text(), newMin);
    // The maximum must be strictly greater: 50 to 50 is refused, which keeps the graph's span
    // above zero. A refusal leaves the limits unchanged and puts them back in the boxes.
    if (numbers && newMax > newMin) {
        graphMax_ = newMax;
        graphMin_ = newMin;
        if (graphBox)
            graphBox->invalidate();
        return;
    }
    if (maxEdit)
        maxEdit->setText(formatGeneral(graphMax_));
    if (minEdit)
        minEdit->setText(formatGeneral(graphMin_));
    if (maxEdit)
        maxEdit->setFocus();
    dialogs().information(MessageTexts[16].current);
}

void InstrumentWindow::labelFormatChanged()
{
    // The pattern is read from decimalsBox at each paint, so a repaint is enough.
    if (graphBox)
        graphBox->invalidate();
}
