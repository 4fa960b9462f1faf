#pragma once

#include "devices/common/widgets/trend_history.h"

#include <QLine>
#include <QPoint>
#include <QString>
#include <vector>

// What the trend graph draws, worked out apart from any painting so it can be
// checked: coordinates in pixels of the paint box, origin top left.
struct TrendGraphGeometry {
    struct TimeLine {
        QLine line;          // drawn dash-dot-dot
        bool labelled = false;
        QString label;       // "hh:nn:ss"
        QPoint labelTopLeft;
    };
    struct ValueLabel {
        QString text;
        QPoint textTopLeft;
        QLine tick;
    };

    int width = 0;
    int height = 0;
    // False when the range gives no finite scale: only the background is drawn.
    bool scaled = false;
    int right = 0;   // x0: the value axis, where the newest point lies
    int top = 0;     // y0
    int bottom = 0;  // yb: the time axis
    std::vector<std::vector<QLine>> traces;  // one list of segments per row
    std::vector<TimeLine> timeLines;
    std::vector<QLine> axes;
    std::vector<ValueLabel> valueLabels;
    std::vector<QLine> minorTicks;
    std::vector<QLine> majorTicks;
};

// Nearest integer, halves to the even neighbour.
double roundHalfEven(double x);

// The graph of the first traceRows rows of history in a width by height box,
// showing min to max (max above min) with value labels in labelPattern.
TrendGraphGeometry computeTrendGraphGeometry(const TrendHistory& history, int traceRows,
                                             double min, double max,
                                             const QString& labelPattern, int width,
                                             int height);
