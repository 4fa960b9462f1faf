/*
 * Draws a finished geometry in a fixed order, later parts over earlier ones: frame, traces, time
 * lines, axes, value labels, ticks. Positions come from the geometry, and only the frame uses the
 * given size. The painter's pen, brush and font are left changed for the caller.
 */
#include "devices/common/widgets/trend_painter.h"

#include "devices/common/widgets/instrument_window_style.h"
#include "devices/common/widgets/trend_graph_geometry.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRect>

using instrument_style::navy;

void paintTrendGraph(QPainter& painter, const QSize& size, const TrendGraphGeometry& g)
{
    const int w = size.width();
    const int h = size.height();
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::white);
    // An outline of one pixel reaches one past the given width and height, so the 1 taken off
    // keeps the right and bottom edges visible.
    painter.drawRect(0, 0, w - 1, h - 1);
    QFont font(QStringLiteral("arial"));
    font.setPointSize(7);
    painter.setFont(font);
    if (!g.scaled)
        return;

    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    for (const auto& trace : g.traces)
        for (const QLine& segment : trace)
            painter.drawLine(segment);

    auto textAt = [&painter](const QPoint& topLeft, const QString& text) {
        painter.drawText(QRect(topLeft, QSize(200, 40)), Qt::AlignLeft | Qt::AlignTop, text);
    };
    painter.setBrush(Qt::NoBrush);
    for (const auto& t : g.timeLines) {
        // Set anew for each line, because a label leaves the solid navy pen behind.
        painter.setPen(QPen(Qt::black, 1, Qt::DashDotDotLine));
        painter.drawLine(t.line);
        if (t.labelled) {
            painter.setPen(navy);
            textAt(t.labelTopLeft, t.label);
        }
    }
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    for (const QLine& axis : g.axes)
        painter.drawLine(axis);
    for (const auto& label : g.valueLabels) {
        painter.setPen(navy);
        textAt(label.textTopLeft, label.text);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(label.tick);
    }
    painter.setPen(QPen(navy, 1));
    for (const QLine& tick : g.minorTicks)
        painter.drawLine(tick);
    // Drawn last and twice as wide, so they cover the minor ticks at the same places.
    painter.setPen(QPen(navy, 2));
    for (const QLine& tick : g.majorTicks)
        painter.drawLine(tick);
}
