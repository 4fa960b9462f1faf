#pragma once

#include <QSize>

class QPainter;
struct TrendGraphGeometry;

// Paints a trend graph from its computed geometry: frame, traces, time lines, axes,
// value labels and ticks. A graph without a scale shows its frame only.
void paintTrendGraph(QPainter& painter, const QSize& size, const TrendGraphGeometry& g);
