#pragma once

#include <initializer_list>

#include "forms/control.h"
#include "forms/scroll_style.h"

#include <QColor>
#include <QHash>
#include <QTableView>
#include <utility>
#include <vector>

class GridModel;

// What onDrawCell is told about a cell.
struct GridDrawState {
    bool selected = false; // in the selection (the current cell, or its row with rowSelect)
    bool focused = false;  // the current cell of a grid that has the keyboard focus
    bool fixed = false;    // in a fixed (header) row or column
};

// A block of cells, inclusive: columns left to right, rows top to bottom.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const GridRect&, const GridRect&) = default;
};

// A grid of text cells addressed as (col, row), fixed rows and columns included
// (row 0 is the header row when fixedRows is 1). Defaults: 5 x 5 cells, 1 fixed row
// and column, columns 64 and rows 24 pixels.
//
// The texts live in the grid's own sparse store: a cell written beyond the row or
// column count keeps its text and shows when the count grows; shrinking a count
// erases nothing; a cell never written reads "". The Qt model returns the texts
// (DisplayRole) of the cells within the counts.
//
// Writing a cell repaints that cell alone, and only when its text changes.
//
// Drawing: for every visible cell, with defaultDrawing on (the default), the grid
// fills the cell (fixedColor for fixed cells, the highlight for a selected cell
// without focus or with rowSelect, else color()) and draws its text 2 pixels in;
// then onDrawCell(col, row, rect, state, painter) runs, if set, with the painter's
// brush set to that background colour, its pen to the text colour and its font to
// the grid's. With defaultDrawing off the handler draws everything.
//
// With rangeSelect on, the user selects a block of cells: from the cell where the
// mouse went down to the cell it is dragged to, or to a shift-clicked cell.
//
// The current cell (col(), row()) is never a fixed cell. Changing it (by the user or
// by setCol/setRow) asks onSelectCell(col, row, bool& canSelect) first. Mouse
// positions (onMouseDown etc., mouseToCell, cellRect) are viewport coordinates;
// a grid's current cell has already moved when onMouseDown runs.
class StringGrid : public Control<QTableView> {
public:
    StringGrid(QWidget* parent, const QString& name);
    ~StringGrid() override;

    QString cells(int col, int row) const;
    // Runs before a stored text or the row count is read, so a grid that its owner
    // fills when asked rather than at every change is up to date for every reader.
    std::function<void()> onRead;
    // Negative positions are ignored.
    void setCell(int col, int row, const QString& text);
    // Forgets every stored text.
    void clearCells();
    // Counts the changes of the stored texts and of the row and column counts, so a
    // reader can tell whether anything changed since it last looked.
    quint64 changeCount() const { return changes_; }

    int rowCount() const
    {
        if (onRead)
            onRead();
        return rowCount_;
    }
    void setRowCount(int rows);
    int colCount() const { return colCount_; }
    void setColCount(int cols);
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);
    int fixedCols() const { return fixedCols_; }
    void setFixedCols(int cols);

    // Setting a default size resets every column's (row's) own size.
    int defaultColWidth() const { return defaultColWidth_; }
    void setDefaultColWidth(int width);
    int defaultRowHeight() const { return defaultRowHeight_; }
    void setDefaultRowHeight(int height);
    int colWidths(int col) const { return colWidths_.value(col, defaultColWidth_); }
    void setColWidth(int col, int width);
    // Widths of the columns from 0 on, as a design lists them.
    void setColWidths(std::initializer_list<int> widths);
    int rowHeights(int row) const { return rowHeights_.value(row, defaultRowHeight_); }
    void setRowHeight(int row, int height);

    int col() const;
    void setCol(int col);
    int row() const;
    void setRow(int row);

    // The cell at viewport position (x, y); -1, -1 when there is none.
    void mouseToCell(int x, int y, int* col, int* row) const;
    QRect cellRect(int col, int row) const;

    QColor fixedColor() const { return fixedColor_; }
    void setFixedColor(const QColor& color);
    bool defaultDrawing() const { return defaultDrawing_; }
    void setDefaultDrawing(bool on);
    bool rowSelect() const { return rowSelect_; }
    void setRowSelect(bool on);
    bool rangeSelect() const { return rangeSelect_; }
    void setRangeSelect(bool on);
    // The selected block: the current cell alone (its whole row with rowSelect), or
    // with rangeSelect the block between the anchor cell and the current cell.
    GridRect selection() const;
    // Anchors the block at its top-left cell and makes its bottom-right cell current.
    void setSelection(const GridRect& block);
    // Lets the user type into cells that are not fixed.
    bool editing() const { return editing_; }
    void setEditing(bool on);
    void setGridLines(bool on) { setShowGrid(on); }
    void setScrollBars(ScrollStyle style);
    // Repaints every cell.
    void invalidate();
    // Repaints one cell, one row or one column, where it shows.
    void invalidateCell(int col, int row);
    void invalidateRow(int row);
    void invalidateColumn(int col);

    // Widens the column, never narrows it, so each of the texts shows whole in it.
    void fitColumn(int col, const QStringList& texts, int besides = 0);

    // Draws text in rect with the painter's pen and font, margin pixels in from the
    // aligned edges; the text is clipped to rect.
    static void drawCellText(QPainter& painter, const QRect& rect, const QString& text,
                             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                             int margin = 2);

    std::function<void(int, int, const QRect&, GridDrawState, QPainter&)> onDrawCell;
    std::function<void(int, int, bool&)> onSelectCell;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend class GridModel;
    friend class GridDelegate;
    friend class GridSelectionModel;
    static quint64 key(int col, int row) { return (quint64(quint32(row)) << 32) | quint32(col); }
    bool isFixed(int col, int row) const { return row < fixedRows_ || col < fixedCols_; }
    bool selectAllowed(int col, int row);
    void selectCurrent();
    void ensureCurrent();
    void applySizes();
    void paintCell(QPainter* painter, const QRect& rect, int col, int row);
    void postRepaint();
    void repaintPending();

    GridModel* model_;
    QHash<quint64, QString> texts_;
    QHash<int, int> colWidths_;
    QHash<int, int> rowHeights_;
    int rowCount_ = 5;
    int colCount_ = 5;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    quint64 changes_ = 0;
    QColor fixedColor_;
    bool defaultDrawing_ = true;
    bool rowSelect_ = false;
    bool rangeSelect_ = false;
    bool extending_ = false;   // the current cell is moving with the block's anchor kept
    QPoint anchor_;            // (col, row) where the selected block started
    bool editing_ = false;
    bool selecting_ = false;
    // Cells (row, column) and columns to repaint once the event loop comes round.
    std::vector<std::pair<int, int>> pendingCells_;
    std::vector<int> pendingColumns_;
    bool repaintPosted_ = false;
};

// A grid the window draws itself (it may still hold texts).
using DrawGrid = StringGrid;
