#include "logger/datalogger_graph_geometry.h"

#include "platform/number_text.h"

#include <cmath>
#include <optional>

namespace {

constexpr int sideMargin = 50;
constexpr int topMargin = 20;

// Rounded pixel coordinate, or nothing when the value can't be one.
std::optional<int> pixel(double x)
{
    const double r = roundHalfEven(x);
    if (!std::isfinite(r) || std::fabs(r) > 1e9)
        return std::nullopt;
    return int(r);
}

}

TrendGraphGeometry computeDataloggerGraphGeometry(const TraceHistory& history, int traceChannels,
                                                  double min, double max, const QString& labelPattern,
                                                  int width, int height)
{
    TrendGraphGeometry g;
    g.width = width;
    g.height = height;

    const double range = max - min;
    const int right = width - sideMargin;
    const int top = topMargin;
    const double xs = (width - 2.0 * sideMargin) / TraceHistory::sampleCount;
    const double ys = (height - 2.0 * topMargin) / range;
    const auto span = pixel(ys * range);
    const auto axisLength = pixel(100 * xs);
    if (!(range > 0) || !std::isfinite(ys) || !span || !axisLength)
        return g;
    const int bottom = top + *span;
    g.scaled = true;
    g.right = right;
    g.top = top;
    g.bottom = bottom;

    // A segment needs both ends in range and never ends on a 0, so the zeroed
    // history after Start draws nothing.
    const int channels = std::min(traceChannels, history.channelCount());
    for (int c = 0; c < channels; ++c) {
        std::vector<QLine> segments;
        const auto& v = history.values(c);
        for (int j = 0; j + 1 < TraceHistory::sampleCount; ++j) {
            const bool inRange = v[j] >= min && v[j] <= max && v[j + 1] >= min && v[j + 1] <= max;
            if (!inRange || v[j + 1] == 0)
                continue;
            const auto xa = pixel((99 - j) * xs), ya = pixel(ys * (v[j] - min));
            const auto xb = pixel((98 - j) * xs), yb = pixel(ys * (v[j + 1] - min));
            if (!xa || !ya || !xb || !yb)
                break;
            segments.emplace_back(right - *xa, bottom - *ya, right - *xb, bottom - *yb);
        }
        g.traces.push_back(std::move(segments));
    }

    const int counter = history.scrollCounter();
    const int counterShift = *pixel(xs * counter);
    for (int k = 0; k < 5; ++k) {
        TrendGraphGeometry::TimeLine t;
        const int x = right - *pixel(xs * 20 * k) - counterShift;
        t.line = QLine(x, top, x, bottom);
        const int index = 99 - 20 * k - counter;
        if (index >= 0) {
            t.labelled = true;
            t.label = formatDateTime(QStringLiteral("hh:nn:ss"), history.times()[index]);
            t.labelTopLeft = QPoint(x, bottom + 3);
        }
        g.timeLines.push_back(t);
    }

    g.axes = {QLine(right, top, right, bottom), QLine(right, bottom, right - *axisLength, bottom)};

    for (int k = 0; k <= 10; ++k) {
        const int y = top + *pixel(ys * range / 10 * k);
        const double value = range - range * k / 10 + min;
        g.valueLabels.push_back({formatNumber(labelPattern, value), QPoint(right + 10, y - 5),
                                 QLine(right + 8, y, right, y)});
    }

    for (int k = 1; k <= 20; ++k) {
        const int x = right - *pixel(xs * 5 * k);
        g.minorTicks.emplace_back(x, bottom, x, bottom + 3);
    }
    for (int k = 0; k <= 5; ++k) {
        const int x = right - *pixel(xs * 20 * k);
        g.majorTicks.emplace_back(x, bottom, x, bottom + 3);
    }
    return g;
}
