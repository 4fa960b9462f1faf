#pragma once

#include "devices/common/widgets/trend_graph_geometry.h"
#include "logger/trace_history.h"

#include <QString>

// What the datalogger's trend graph draws in a width by height box: the first
// traceChannels channels of history between min and max (max above min), value
// labels in labelPattern. Same layout as an instrument window's graph.
TrendGraphGeometry computeDataloggerGraphGeometry(const TraceHistory& history, int traceChannels,
                                                  double min, double max, const QString& labelPattern,
                                                  int width, int height);
