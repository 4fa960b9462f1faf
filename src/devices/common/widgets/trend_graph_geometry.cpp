/*
 * Turns a history and a value range into the lines and labels of a trend graph, keeping no state
 * between calls. Positions follow from x0, y0 and the two scales: the value axis stands at the
 * right, and older points lie further left. If the vertical scale fails, the result comes back
 * early with scaled false and empty lists.
 */
#include "devices/common/widgets/trend_graph_geometry.h"

#include "platform/number_text.h"

#include <cmath>
#include <optional>

namespace {

// Rounded pixel coordinate, or nothing when the value can't be a coordinate.
std::optional<int> pixel(double x)
{
    const double r = roundHalfEven(x);
    // The bound keeps the cast below within the range of int, outside which its result would be
    // undefined.
    if (!std::isfinite(r) || std::fabs(r) > 1e9)
        return std::nullopt;
    return int(r);
}

constexpr int margin = 50;
constexpr int topMargin = 20;

}

double roundHalfEven(double x)
{
    if (!std::isfinite(x))
        return x;
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    // For -2.5, below is -3, which is odd, so the result is -2; for 2.5 it stays 2.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

TrendGraphGeometry computeTrendGraphGeometry(const TrendHistory& history, int traceRows,
                                             double min, double max,
                                             const QString& labelPattern, int width, int height)
{
    TrendGraphGeometry g;
    g.width = width;
    g.height = height;

    const double range = max - min;
    const int x0 = width - margin;
    const int y0 = topMargin;
    // Pixels per point: a box 300 wide gives (300 - 100) / 100 = 2.
    const double xs = (width - 2.0 * margin) / TrendHistory::pointCount;
    const double ys = (height - 2.0 * topMargin) / range;
    // When max equals min, ys is not finite and neither is the product, so there is no span.
    const auto span = pixel(ys * range);
    if (!span || !std::isfinite(ys))
        return g;
    const int yb = y0 + *span;
    g.scaled = true;
    g.right = x0;
    g.top = y0;
    g.bottom = yb;

    // A pair of points is joined only when both lie in the range, and never
    // towards a 0, so the zero-filled start of a history draws nothing.
    const int rows = std::min(traceRows, history.rowCount());
    for (int r = 0; r < rows; ++r) {
        std::vector<QLine> segments;
        const auto& v = history.values(r);
        for (int i = 0; i + 1 < TrendHistory::pointCount; ++i) {
            const bool inRange = v[i] >= min && v[i] <= max && v[i + 1] >= min && v[i + 1] <= max;
            if (!inRange || v[i + 1] == 0)
                continue;
            // Point i lies 99 - i steps left of the value axis, so the last pair ends on it.
            // Values are subtracted from yb because y grows downwards.
            const auto xa = pixel((99 - i) * xs), ya = pixel((v[i] - min) * ys);
            const auto xb = pixel((98 - i) * xs), yb2 = pixel((v[i + 1] - min) * ys);
            if (!xa || !ya || !xb || !yb2)
                break;
            segments.emplace_back(x0 - *xa, yb - *ya, x0 - *xb, yb - *yb2);
        }
        g.traces.push_back(std::move(segments));
    }

    const int counter = history.scrollCounter();
    // The time lines move left with the points. At counter 20 each has reached the next one's
    // starting place, so the wrap to 1 shows no jump.
    const int counterShift = *pixel(counter * xs);
    for (int k = 0; k < 5; ++k) {
        TrendGraphGeometry::TimeLine t;
        const int x = x0 - *pixel(xs * 20 * k) - counterShift;
        t.line = QLine(x, y0, x, yb);
        // The index of the point under this line: k = 0 with counter 5 gives 94, five steps from
        // the axis. k = 4 with counter 20 gives -1, a line without a label.
        const int j = 99 - 20 * k - counter;
        if (j >= 0) {
            t.labelled = true;
            t.label = formatDateTime(QStringLiteral("hh:nn:ss"), history.times()[j]);
            t.labelTopLeft = QPoint(x, yb + 3);
        }
        g.timeLines.push_back(t);
    }

    const int left = x0 - *pixel(xs * 100);
    g.axes = {QLine(x0, y0, x0, yb), QLine(x0, yb, left, yb)};

    for (int k = 0; k <= 10; ++k) {
        const auto offset = pixel(ys * range / 10 * k);
        if (!offset)
            break;
        const int y = y0 + *offset;
        // Runs from max at the top to min: for -50 to 50, k = 3 gives 100 - 30 - 50 = 20.
        const double value = range - k * range / 10 + min;
        g.valueLabels.push_back({formatNumber(labelPattern, value), QPoint(x0 + 10, y - 5),
                                 QLine(x0 + 8, y, x0, y)});
    }

    for (int k = 1; k <= 20; ++k) {
        const int x = x0 - *pixel(xs * 5 * k);
        g.minorTicks.emplace_back(x, yb, x, yb + 3);
    }
    for (int k = 0; k <= 5; ++k) {
        const int x = x0 - *pixel(xs * 20 * k);
        g.majorTicks.emplace_back(x, yb, x, yb + 3);
    }
    return g;
}
