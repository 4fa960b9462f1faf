// The datalogger's trend graph: the logged values of every channel, one trace colour
// per channel, on the Y range of the trace settings.

#include "logger/datalogger_window.h"

#include "forms/forms.h"
#include "logger/datalogger_graph_geometry.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "services/frame_state.h"
#include "services/text_tables.h"

#include <QPainter>
#include <cmath>

void TDataloggerWindow::AppendGraphSample()
{
    std::vector<double> newest;
    for (int row = 1; row < InterfaceGrid->rowCount(); ++row) {
        double value = 0;
        newest.push_back(parseNumber(InterfaceGrid->cells(1, row), value) ? value : -1000.0);
    }
    const double now = Clock::now();
    DataloggerGraphHistory.append(newest, now - std::floor(now));
    PaintBox1->invalidate();
}

std::optional<std::pair<double, double>> TDataloggerWindow::graphRange() const
{
    double min = 0;
    double max = 0;
    if (!parseNumber(Edit4->text(), min) || !parseNumber(Edit5->text(), max) || !(max > min))
        return std::nullopt;
    return std::make_pair(min, max);
}

void TDataloggerWindow::Button3Click(QObject*)
{
    // An unusable range is refused here; painting only ever draws a valid one.
    if (!graphRange())
        boxes().information(MessageTexts[16].current);
    PaintBox1->invalidate();
}

void TDataloggerWindow::ComboBox2Change() { PaintBox1->invalidate(); }

void TDataloggerWindow::ComboBox4Change() { PaintBox1->invalidate(); }

void TDataloggerWindow::PaintDataloggerGraph(QPainter& painter)
{
    if (!PaintBox1->isVisible())
        return;
    const int w = PaintBox1->QWidget::width();
    const int h = PaintBox1->QWidget::height();
    painter.fillRect(0, 0, w, h, FormColour);
    const auto range = graphRange();
    if (!range)
        return;
    const int traceChannels = std::max(0, InterfaceGrid->rowCount() - 1);
    const TrendGraphGeometry g = computeDataloggerGraphGeometry(DataloggerGraphHistory, traceChannels, range->first,
                                                                range->second, ComboBox4->text(), w, h);
    if (!g.scaled)
        return;

    const int penWidth = ComboBox2->itemIndex() + 1;
    for (std::size_t i = 0; i < g.traces.size(); ++i) {
        painter.setPen(QPen(TraceColours.value(int(i), Qt::black), penWidth, Qt::SolidLine));
        for (const QLine& segment : g.traces[i])
            painter.drawLine(segment);
    }

    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    painter.setFont(font);
    const auto textAt = [&painter](const QPoint& topLeft, const QString& text) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(topLeft, QSize(200, 20)), Qt::AlignLeft | Qt::AlignTop, text);
    };
    for (const auto& line : g.timeLines) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashDotDotLine));
        painter.drawLine(line.line);
        if (line.labelled)
            textAt(line.labelTopLeft, line.label);
    }
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    for (const QLine& axis : g.axes)
        painter.drawLine(axis);
    const int left = g.axes.size() > 1 ? g.axes[1].x2() : g.right;
    for (std::size_t k = 0; k < g.valueLabels.size(); ++k) {
        const auto& label = g.valueLabels[k];
        textAt(label.textTopLeft, label.text);
        painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        painter.drawLine(label.tick);
        if (k < 10) {
            painter.setPen(QPen(QColor(173, 188, 188), 1, Qt::DashDotDotLine));
            painter.drawLine(g.right, label.tick.y1(), left, label.tick.y1());
        }
    }
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    for (const QLine& tick : g.minorTicks)
        painter.drawLine(tick);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine));
    for (const QLine& tick : g.majorTicks)
        painter.drawLine(tick);
}

void TDataloggerWindow::ColourGridDrawCell(int col, int row, const QRect& rect, GridDrawState, QPainter& painter)
{
    if (col == 0) {
        painter.fillRect(rect, Qt::white);
        painter.setPen(Qt::black);
        StringGrid::drawCellText(painter, rect, DataGrid->cells(0, row + 1));
    } else {
        painter.fillRect(rect, TraceColours.value(row, Qt::black));
    }
}

void TDataloggerWindow::ColourGridSelectCell(int, int row, bool&) { colourRow_ = row; }

void TDataloggerWindow::ColourGridDblClick()
{
    if (!colourChooser || colourRow_ < 0 || colourRow_ >= TraceColours.size())
        return;
    const std::optional<QColor> chosen = boxes().whileOpen([&] { return colourChooser(TraceColours[colourRow_]); });
    if (!chosen)
        return;
    TraceColours[colourRow_] = *chosen;
    ColourGrid->invalidate();
    PaintBox1->invalidate();
}
