#include "forms/form.h"
#include "forms/string_grid.h"
#include "forms_test_support.h"
#include "support/test_environment.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <memory>

namespace {

class StringGridTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        form = std::make_unique<Form>(QStringLiteral("TTestWindow"), FormStyle::Normal);
        form->setBounds(0, 0, 600, 400);
        grid = new StringGrid(form.get(), QStringLiteral("StringGrid1"));
        grid->setBounds(0, 0, 500, 300);
        grid->setColCount(7);
        grid->setRowCount(3);
    }

    QString shown(int col, int row) const
    {
        return grid->model()->index(row, col).data().toString();
    }

    std::unique_ptr<Form> form;
    StringGrid* grid = nullptr;
};

TEST_F(StringGridTest, CellsBeyondTheCountsKeepTheirTextsUntilTheCountsGrow)
{
    grid->setCell(1, 1, QStringLiteral("25.0"));
    grid->setCell(1, 5, QStringLiteral("far row"));
    grid->setCell(9, 2, QStringLiteral("far column"));

    EXPECT_EQ(grid->cells(1, 5), QStringLiteral("far row"));
    EXPECT_FALSE(grid->model()->index(5, 1).isValid());
    EXPECT_EQ(grid->cells(3, 1), QString()); // never written

    grid->setRowCount(6);
    grid->setColCount(10);
    EXPECT_EQ(shown(1, 5), QStringLiteral("far row"));
    EXPECT_EQ(shown(9, 2), QStringLiteral("far column"));

    grid->setRowCount(2); // shrinking erases nothing
    grid->setRowCount(6);
    EXPECT_EQ(shown(1, 5), QStringLiteral("far row"));
    EXPECT_EQ(shown(1, 1), QStringLiteral("25.0"));

    grid->setCell(-1, 0, QStringLiteral("ignored"));
    grid->setCell(1, 1, QString());
    EXPECT_EQ(grid->cells(1, 1), QString());
    grid->clearCells();
    EXPECT_EQ(grid->cells(1, 5), QString());
}

TEST_F(StringGridTest, ColumnWidthsSetBeyondTheCountApplyWhenTheColumnsExist)
{
    grid->setColCount(5);
    grid->setColWidth(5, 17);
    grid->setColWidth(6, 17);
    grid->setColCount(7);
    EXPECT_EQ(grid->colWidths(5), 17);
    EXPECT_EQ(grid->columnWidth(6), 17);
    EXPECT_EQ(grid->columnWidth(4), 64);
    grid->setDefaultRowHeight(20);
    EXPECT_EQ(grid->rowHeight(2), 20);
    grid->setDefaultColWidth(60); // resets the columns' own widths
    EXPECT_EQ(grid->columnWidth(5), 60);
}

TEST_F(StringGridTest, OwnerDrawnCellsAreDrawnWithTheCellsColourAndPosition)
{
    const QColor panelColour(128, 176, 236);
    grid->setFixedColor(panelColour);
    grid->setCell(1, 0, QStringLiteral("Value"));
    QSet<QPair<int, int>> drawn;
    QSet<QPair<int, int>> fixedOnes;
    QColor brushOfFixedCell;
    grid->onDrawCell = [&](int col, int row, const QRect& rect, GridDrawState state, QPainter& painter) {
        drawn.insert({col, row});
        if (state.fixed)
            fixedOnes.insert({col, row});
        if (col == 1 && row == 0)
            brushOfFixedCell = painter.brush().color();
        if (col == 5 && row == 2)
            painter.fillRect(rect.adjusted(1, 1, -1, -1), Qt::red);
    };

    const QImage image = grid->grab().toImage();

    EXPECT_EQ(drawn.size(), 7 * 3);
    EXPECT_EQ(fixedOnes.size(), 7 + 2); // row 0 and column 0
    EXPECT_TRUE(fixedOnes.contains({0, 2}));
    EXPECT_EQ(brushOfFixedCell, panelColour);
    const QPoint offset = grid->viewport()->pos();
    EXPECT_EQ(QColor(image.pixel(grid->cellRect(5, 2).center() + offset)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(grid->cellRect(3, 0).center() + offset)), panelColour);
    EXPECT_NE(QColor(image.pixel(grid->cellRect(5, 1).center() + offset)), QColor(Qt::red));

    // Without default drawing the handler alone paints: nothing fills the fixed cells.
    grid->setDefaultDrawing(false);
    grid->setColor(Qt::white);
    const QImage bare = grid->grab().toImage();
    EXPECT_EQ(QColor(bare.pixel(grid->cellRect(3, 0).center() + offset)), QColor(Qt::white));
    EXPECT_EQ(QColor(bare.pixel(grid->cellRect(5, 2).center() + offset)), QColor(Qt::red));
}

// Cells drawn by default fill their own background; the view beyond the last row and
// column must still be filled, or it shows whatever was there before.
TEST_F(StringGridTest, TheViewBeyondTheLastCellShowsItsBackground)
{
    grid->setCell(1, 1, QStringLiteral("25.0"));
    const QImage image = grid->viewport()->grab().toImage();
    const QColor background = grid->viewport()->palette().color(grid->viewport()->backgroundRole());
    const QRect last = grid->cellRect(6, 2);
    ASSERT_LT(last.right() + 10, image.width());
    ASSERT_LT(last.bottom() + 10, image.height());
    const QPoint beyond[] = {{last.right() + 10, last.center().y()},
                             {last.center().x(), last.bottom() + 10},
                             {image.width() - 1, image.height() - 1}};
    for (const QPoint& point : beyond)
        EXPECT_EQ(QColor(image.pixel(point)), background) << point.x() << ',' << point.y();
    EXPECT_NE(QColor(image.pixel(grid->cellRect(1, 1).center())), QColor(0, 0, 0, 0));
}

// Clicking a cell gives the grid the focus: the cell must still show its value, with
// the focus drawn around it.
TEST_F(StringGridTest, TheFocusedCellShowsItsTextInsideTheFocusFrame)
{
    grid->setCell(1, 1, QStringLiteral("25.0"));
    grid->setColor(Qt::white);
    form->show();
    form->activateWindow();
    grid->setFocus();
    ASSERT_TRUE(processEventsUntil([this] { return grid->hasFocus(); }));
    ASSERT_EQ(grid->col(), 1);
    ASSERT_EQ(grid->row(), 1);

    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->cellRect(1, 1);
    const auto darkPixels = [&image](const QRect& area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(darkPixels(cell.adjusted(2, 2, -2, -2)), 10) << "the value is covered";
    EXPECT_GT(darkPixels(QRect(cell.left(), cell.top(), cell.width(), 1)), 0) << "no focus frame";
}

TEST_F(StringGridTest, CurrentCellMovesOnlyWhereOnSelectCellAllows)
{
    EXPECT_EQ(grid->col(), 1);
    EXPECT_EQ(grid->row(), 1);
    QList<QPair<int, int>> asked;
    grid->onSelectCell = [&](int col, int row, bool& canSelect) {
        asked.append({col, row});
        canSelect = col != 4;
    };

    grid->setCol(4);
    EXPECT_EQ(grid->col(), 1);
    grid->setRow(2);
    EXPECT_EQ(grid->row(), 2);
    grid->setRow(0); // fixed: never current, not even asked
    EXPECT_EQ(grid->row(), 2);
    EXPECT_EQ(asked, (QList<QPair<int, int>>{{4, 1}, {1, 2}}));
}

TEST_F(StringGridTest, MouseDownSeesTheCellAlreadyCurrentAndMouseToCellFindsIt)
{
    form->show();
    QList<int> atMouseDown;
    grid->onMouseDown = [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        int col = -1;
        int row = -1;
        grid->mouseToCell(x, y, &col, &row);
        atMouseDown = {col, row, grid->col(), grid->row()};
    };
    const QRect cell = grid->cellRect(5, 2);
    pressMouse(grid->viewport(), cell.center());
    releaseMouse(grid->viewport(), cell.center());
    EXPECT_EQ(atMouseDown, (QList<int>{5, 2, 5, 2}));

    // A click on a header cell does not move the current cell.
    pressMouse(grid->viewport(), grid->cellRect(3, 0).center());
    EXPECT_EQ(atMouseDown, (QList<int>{3, 0, 5, 2}));

    int col = 0;
    int row = 0;
    grid->mouseToCell(499, 299, &col, &row); // below the last row
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);
}

TEST_F(StringGridTest, ShrinkingTheRowsMovesTheCurrentRowIntoTheGrid)
{
    grid->setRowCount(6);
    grid->setRow(5);
    grid->setRowCount(3);
    EXPECT_LT(grid->row(), 3);
    EXPECT_GE(grid->row(), 1);
}

} // namespace

namespace {

void dragMouse(QWidget* target, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

TEST_F(StringGridTest, WithRangeSelectTheMouseSelectsABlockFromWhereItWentDown)
{
    form->show();
    grid->setRowCount(6);
    EXPECT_EQ(grid->selection(), (GridRect{1, 1, 1, 1}));   // without range select: the current cell
    grid->setRangeSelect(true);
    QWidget* cells = grid->viewport();

    pressMouse(cells, grid->cellRect(4, 2).center());
    dragMouse(cells, grid->cellRect(3, 3).center());
    dragMouse(cells, grid->cellRect(2, 4).center());
    releaseMouse(cells, grid->cellRect(2, 4).center());
    EXPECT_EQ(grid->selection(), (GridRect{2, 2, 4, 4}));
    EXPECT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(3, 3)));
    EXPECT_FALSE(grid->selectionModel()->isSelected(grid->model()->index(5, 3)));

    // A shift-click stretches the block from the same corner; a plain click starts anew.
    pressMouse(cells, grid->cellRect(5, 1).center(), Qt::LeftButton, Qt::ShiftModifier);
    releaseMouse(cells, grid->cellRect(5, 1).center());
    EXPECT_EQ(grid->selection(), (GridRect{4, 1, 5, 2}));
    clickMouse(cells, grid->cellRect(3, 5).center());
    EXPECT_EQ(grid->selection(), (GridRect{3, 5, 3, 5}));

    grid->setSelection({1, 1, 1, 3});
    EXPECT_EQ(grid->selection(), (GridRect{1, 1, 1, 3}));
    EXPECT_EQ(grid->row(), 3);
}

} // namespace

// A written cell repaints alone and only when its text changes; a hidden grid paints nothing.
TEST_F(StringGridTest, AnOpenEditorShowsTheNewTextOfItsCell)
{
    grid->setFixedRows(1);
    grid->setFixedCols(1);
    grid->setCell(2, 1, QStringLiteral("20.0"));
    grid->setEditing(true);
    form->show();
    grid->setFocus();
    grid->edit(grid->model()->index(1, 2));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->text(), QStringLiteral("20.0"));
    grid->setCell(2, 1, QStringLiteral("21.5"));
    EXPECT_EQ(editor->text(), QStringLiteral("21.5"));
    // Another cell leaves the editor's text alone.
    grid->setCell(3, 1, QStringLiteral("99"));
    EXPECT_EQ(editor->text(), QStringLiteral("21.5"));
}

TEST_F(StringGridTest, WritingACellRepaintsThatCellOnlyWhenItsTextChanges)
{
    QSet<QPair<int, int>> painted;
    grid->onDrawCell = [&](int col, int row, const QRect&, GridDrawState, QPainter&) { painted.insert({col, row}); };
    form->show();
    QApplication::processEvents();
    // The grid asks for its repaints when the event loop comes round; the paint follows.
    const auto paintedNow = [&] {
        painted.clear();
        QApplication::processEvents();
        QApplication::processEvents();
        return painted;
    };
    EXPECT_TRUE(paintedNow().isEmpty());

    const quint64 before = grid->changeCount();
    grid->setCell(2, 1, QStringLiteral("21.5"));
    EXPECT_EQ(paintedNow(), (QSet<QPair<int, int>>{{2, 1}}));
    grid->setCell(2, 1, QStringLiteral("21.5"));
    grid->setCell(3, 2, QString());
    grid->setRowCount(3);
    EXPECT_TRUE(paintedNow().isEmpty());
    EXPECT_EQ(grid->changeCount(), before + 1);

    grid->invalidateColumn(5);
    EXPECT_EQ(paintedNow(), (QSet<QPair<int, int>>{{5, 0}, {5, 1}, {5, 2}}));
    grid->invalidateRow(2);
    EXPECT_EQ(paintedNow().size(), 7);

    form->hide();
    grid->setCell(2, 1, QStringLiteral("22.0"));
    grid->invalidate();
    EXPECT_TRUE(paintedNow().isEmpty());
    EXPECT_EQ(grid->changeCount(), before + 2);
}
