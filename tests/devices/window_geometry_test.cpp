// Instrument windows have no border to move or size them by: each must show the whole
// of itself in the space the start leaves right of the interface window, on the screen
// widths technicians use.

#include "app/main_form.h"
#include "devices/common/frames/instrument_window.h"
#include "devices/common/widgets/trend_graph_geometry.h"
#include "forms/forms.h"
#include "support/layout_check.h"
#include "support/started_program.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

class WindowGeometryTest : public StartedProgramTest {};

TEST_F(WindowGeometryTest, EveryWindowTakesTheSpaceRightOfTheInterfaceWindowAndShowsAllOfItself)
{
    const QStringList classes = placeableClasses();
    ASSERT_TRUE(classes.contains(QStringLiteral("TEurotherm2000Window")));
    for (int screen : {1024, 1366, 1600, 1920}) {
        restartOnScreen(screen);
        const int left = MainForm->interfaceWindow()->width() + 1;
        const int right = MainForm->childAreaWidth();
        for (const QString& className : classes) {
            SCOPED_TRACE(QStringLiteral("%1 on a %2-pixel screen").arg(className).arg(screen).toStdString());
            Form* window = placeClass(className);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->left(), left);
            EXPECT_LE(window->left() + window->width(), right);
            for (const QString& fault : layoutFaults(window))
                EXPECT_FALSE(fault.contains(QStringLiteral("reaches out"))) << fault.toStdString();

            if (auto* instrument = dynamic_cast<InstrumentWindow*>(window)) {
                EXPECT_EQ(window->left() + window->width(), right);
                if (instrument->bar) {
                    EXPECT_EQ(instrument->bar->width(), window->clientWidth());
                }
                if (PaintBox* graph = instrument->graphBox) {
                    // The value scale stands by the graph's width: axis at W - 50, labels
                    // 10 pixels right of it, all inside the graph.
                    const QRect box(graph->mapTo(window, QPoint(0, 0)), graph->size());
                    EXPECT_LE(box.right(), window->clientWidth() - 1);
                    const TrendGraphGeometry g = computeTrendGraphGeometry(
                        instrument->trendHistory(), 1, instrument->graphMin(), instrument->graphMax(),
                        QStringLiteral("0.0"), graph->width(), graph->height());
                    ASSERT_TRUE(g.scaled);
                    EXPECT_EQ(g.right, graph->width() - 50);
                    const QFontMetrics scaleFont(QFont(QStringLiteral("arial"), 7));
                    for (const auto& label : g.valueLabels)
                        EXPECT_LE(label.textTopLeft.x() + scaleFont.horizontalAdvance(label.text), graph->width())
                            << label.text.toStdString();
                }
            }
            window->close();
        }
    }
}

} // namespace
