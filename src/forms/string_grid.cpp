#include "forms/string_grid.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>
#include <vector>

// Serves the grid's stored texts to the view, within the row and column counts.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(StringGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : cols_;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return grid_->cells(index.column(), index.row());
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        grid_->setCell(index.column(), index.row(), value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        if (grid_->isFixed(index.column(), index.row()))
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (grid_->editing_)
            f |= Qt::ItemIsEditable;
        return f;
    }

    void setSize(int rows, int cols)
    {
        if (cols > cols_) {
            beginInsertColumns({}, cols_, cols - 1);
            cols_ = cols;
            endInsertColumns();
        } else if (cols < cols_) {
            beginRemoveColumns({}, cols, cols_ - 1);
            cols_ = cols;
            endRemoveColumns();
        }
        if (rows > rows_) {
            beginInsertRows({}, rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows({}, rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
    }

    void cellChanged(int col, int row)
    {
        if (row < rows_ && col < cols_) {
            const QModelIndex i = index(row, col);
            emit dataChanged(i, i);
        }
    }

    void allChanged()
    {
        if (rows_ > 0 && cols_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }

private:
    StringGrid* grid_;
    int rows_ = 0;
    int cols_ = 0;
};

// Lets the current cell move only to a cell that is not fixed and that onSelectCell
// allows, and keeps the selection to the current cell (or its row).
class GridSelectionModel : public QItemSelectionModel {
public:
    GridSelectionModel(GridModel* model, StringGrid* grid) : QItemSelectionModel(model), grid_(grid) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        if (!index.isValid() || index == currentIndex()) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        if (!grid_->selecting_ && !grid_->selectAllowed(index.column(), index.row()))
            return;
        QItemSelectionModel::setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        grid_->selectCurrent();
    }

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        if (grid_->selecting_)
            QItemSelectionModel::select(index, command);
    }

    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (grid_->selecting_)
            QItemSelectionModel::select(selection, command);
    }

private:
    StringGrid* grid_;
};

// Paints every cell through the grid, and routes typed keys of the cell editor
// through the grid's key handlers.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        grid_->paintCell(painter, option.rect, index.column(), index.row());
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->installEventFilter(grid_);
        return editor;
    }

private:
    StringGrid* grid_;
};

StringGrid::StringGrid(QWidget* parent, const QString& name)
    : Control<QTableView>(parent, name), model_(new GridModel(this)),
      fixedColor_(palette().color(QPalette::Button))
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    setItemDelegate(new GridDelegate(this));
    setModel(model_);
    QItemSelectionModel* qtSelection = selectionModel();
    setSelectionModel(new GridSelectionModel(model_, this));
    delete qtSelection;
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, defaultDrawing_);
    model_->setSize(rowCount_, colCount_);
    ensureCurrent();
}

StringGrid::~StringGrid() = default;

QString StringGrid::cells(int col, int row) const
{
    if (onRead)
        onRead();
    return texts_.value(key(col, row));
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0)
        return;
    if (text.isEmpty()) {
        if (texts_.remove(key(col, row)) == 0)
            return;
    } else {
        auto stored = texts_.find(key(col, row));
        if (stored == texts_.end())
            texts_.insert(key(col, row), text);
        else if (*stored == text)
            return;
        else
            *stored = text;
    }
    ++changes_;
    // Every reply writes cells of several grids: outside editing, the cell asks for its
    // own repaint (see postRepaint) rather than being told to the view through the model's
    // signal, which costs more than the repaint. An open editor hears of its cell's new text.
    if (state() == QAbstractItemView::EditingState || QAccessible::isActive())
        model_->cellChanged(col, row);
    else if (isVisible())
        invalidateCell(col, row);
}

void StringGrid::clearCells()
{
    texts_.clear();
    ++changes_;
    model_->allChanged();
}

void StringGrid::setRowCount(int rows)
{
    rows = std::max(0, rows);
    if (rows == rowCount_)
        return;
    rowCount_ = rows;
    ++changes_;
    model_->setSize(rowCount_, colCount_);
    applySizes();
    ensureCurrent();
}

void StringGrid::setColCount(int cols)
{
    cols = std::max(0, cols);
    if (cols == colCount_)
        return;
    colCount_ = cols;
    ++changes_;
    model_->setSize(rowCount_, colCount_);
    applySizes();
    ensureCurrent();
}

void StringGrid::setFixedRows(int rows)
{
    fixedRows_ = std::max(0, rows);
    model_->allChanged();
    ensureCurrent();
}

void StringGrid::setFixedCols(int cols)
{
    fixedCols_ = std::max(0, cols);
    model_->allChanged();
    ensureCurrent();
}

void StringGrid::setDefaultColWidth(int width)
{
    defaultColWidth_ = std::max(0, width);
    colWidths_.clear();
    horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
    applySizes();
}

void StringGrid::setDefaultRowHeight(int height)
{
    defaultRowHeight_ = std::max(0, height);
    rowHeights_.clear();
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    applySizes();
}

void StringGrid::setColWidth(int col, int width)
{
    if (col < 0)
        return;
    colWidths_.insert(col, std::max(0, width));
    if (col < colCount_)
        horizontalHeader()->resizeSection(col, std::max(0, width));
}

void StringGrid::setRowHeight(int row, int height)
{
    if (row < 0)
        return;
    rowHeights_.insert(row, std::max(0, height));
    if (row < rowCount_)
        verticalHeader()->resizeSection(row, std::max(0, height));
}

void StringGrid::applySizes()
{
    for (int c = 0; c < colCount_; ++c)
        if (horizontalHeader()->sectionSize(c) != colWidths(c))
            horizontalHeader()->resizeSection(c, colWidths(c));
    for (int r = 0; r < rowCount_; ++r)
        if (verticalHeader()->sectionSize(r) != rowHeights(r))
            verticalHeader()->resizeSection(r, rowHeights(r));
    // Laid out (scroll bars included) for the new sizes now, not at some later layout
    // that would then repaint the whole grid.
    doItemsLayout();
}

int StringGrid::col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : fixedCols_;
}

int StringGrid::row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : fixedRows_;
}

void StringGrid::setCol(int col)
{
    if (col >= fixedCols_ && col < colCount_)
        selectionModel()->setCurrentIndex(model_->index(row(), col), QItemSelectionModel::NoUpdate);
}

void StringGrid::setRow(int row)
{
    if (row >= fixedRows_ && row < rowCount_)
        selectionModel()->setCurrentIndex(model_->index(row, col()), QItemSelectionModel::NoUpdate);
}

void StringGrid::mouseToCell(int x, int y, int* col, int* row) const
{
    const QModelIndex index = indexAt(QPoint(x, y));
    if (col)
        *col = index.isValid() ? index.column() : -1;
    if (row)
        *row = index.isValid() ? index.row() : -1;
}

QRect StringGrid::cellRect(int col, int row) const { return visualRect(model_->index(row, col)); }

void StringGrid::setFixedColor(const QColor& color)
{
    fixedColor_ = color;
    invalidate();
}

void StringGrid::setDefaultDrawing(bool on)
{
    defaultDrawing_ = on;
    // Cells drawn by default fill their own background; see paintEvent.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, on);
    invalidate();
}

void StringGrid::paintEvent(QPaintEvent* event)
{
    // A grid that draws its cells by default fills each of them, so the view's own
    // background goes only where no cell lies: filling all of it first doubled the
    // cost of every repaint of a changing reading.
    if (defaultDrawing_) {
        QRect cells;
        if (rowCount_ > 0 && colCount_ > 0) {
            const int left = columnViewportPosition(0);
            const int top = rowViewportPosition(0);
            cells = QRect(QPoint(left, top), QPoint(columnViewportPosition(colCount_ - 1) + columnWidth(colCount_ - 1) - 1,
                                                    rowViewportPosition(rowCount_ - 1) + rowHeight(rowCount_ - 1) - 1));
        }
        const QRegion outside = event->region() - cells;
        if (!outside.isEmpty()) {
            QPainter painter(viewport());
            const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
            for (const QRect& rect : outside)
                painter.fillRect(rect, background);
        }
    }
    Control<QTableView>::paintEvent(event);
}

void StringGrid::setRowSelect(bool on)
{
    rowSelect_ = on;
    selectCurrent();
}

void StringGrid::setRangeSelect(bool on)
{
    rangeSelect_ = on;
    selectCurrent();
}

GridRect StringGrid::selection() const
{
    const int c = col();
    const int r = row();
    if (rowSelect_)
        return {fixedCols_, r, std::max(fixedCols_, colCount_ - 1), r};
    if (!rangeSelect_)
        return {c, r, c, r};
    const int anchorCol = std::clamp(anchor_.x(), fixedCols_, std::max(fixedCols_, colCount_ - 1));
    const int anchorRow = std::clamp(anchor_.y(), fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    return {std::min(anchorCol, c), std::min(anchorRow, r), std::max(anchorCol, c), std::max(anchorRow, r)};
}

void StringGrid::setSelection(const GridRect& block)
{
    anchor_ = QPoint(block.left, block.top);
    extending_ = rangeSelect_;
    selectionModel()->setCurrentIndex(model_->index(block.bottom, block.right), QItemSelectionModel::NoUpdate);
    selectCurrent();
    extending_ = false;
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    extending_ = rangeSelect_ && event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
    Control<QTableView>::mousePressEvent(event);
    extending_ = false;
}

void StringGrid::mouseMoveEvent(QMouseEvent* event)
{
    extending_ = rangeSelect_ && (event->buttons() & Qt::LeftButton);
    Control<QTableView>::mouseMoveEvent(event);
    extending_ = false;
}

void StringGrid::setEditing(bool on)
{
    editing_ = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void StringGrid::setScrollBars(ScrollStyle style)
{
    const bool h = style == ScrollStyle::Horizontal || style == ScrollStyle::Both;
    const bool v = style == ScrollStyle::Vertical || style == ScrollStyle::Both;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void StringGrid::invalidate() { viewport()->update(); }

void StringGrid::invalidateCell(int col, int row)
{
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return;
    pendingCells_.emplace_back(row, col);
    postRepaint();
}

// A reply that stores many rows asks for the same columns once per row, and for each
// written cell on its own; asking the view for each cost more than the painting. The
// asks are gathered and handed to the view once the event loop comes round, before it
// paints: the columns once each, a row's neighbouring cells as one stretch.
void StringGrid::postRepaint()
{
    if (std::exchange(repaintPosted_, true))
        return;
    QMetaObject::invokeMethod(this, &StringGrid::repaintPending, Qt::QueuedConnection);
}

void StringGrid::repaintPending()
{
    repaintPosted_ = false;
    std::vector<int> columns = std::exchange(pendingColumns_, {});
    std::vector<std::pair<int, int>> cells = std::exchange(pendingCells_, {});
    QWidget* view = viewport();
    for (int col : columns) {
        if (col < colCount_ && rowCount_ > 0)
            view->update(visualRect(model_->index(0, col)) | visualRect(model_->index(rowCount_ - 1, col)));
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (std::size_t i = 0; i < cells.size();) {
        const int row = cells[i].first;
        const int first = cells[i].second;
        int last = first;
        std::size_t next = i + 1;
        while (next < cells.size() && cells[next].first == row && cells[next].second == last + 1)
            last = cells[next++].second;
        i = next;
        // The counts may have shrunk since.
        last = std::min(last, colCount_ - 1);
        if (row >= rowCount_ || first > last)
            continue;
        const QRect firstRect = visualRect(model_->index(row, first));
        view->update(first == last ? firstRect : firstRect | visualRect(model_->index(row, last)));
    }
}

void StringGrid::invalidateRow(int row)
{
    if (row >= 0 && row < rowCount_ && colCount_ > 0)
        viewport()->update(visualRect(model_->index(row, 0)) | visualRect(model_->index(row, colCount_ - 1)));
}

void StringGrid::invalidateColumn(int col)
{
    if (col < 0 || col >= colCount_ || rowCount_ <= 0)
        return;
    if (std::find(pendingColumns_.cbegin(), pendingColumns_.cend(), col) == pendingColumns_.cend())
        pendingColumns_.push_back(col);
    postRepaint();
}

void StringGrid::drawCellText(QPainter& painter, const QRect& rect, const QString& text,
                              Qt::Alignment alignment, int margin)
{
    QRect r = rect;
    if (alignment & Qt::AlignLeft)
        r.setLeft(r.left() + margin);
    if (alignment & Qt::AlignRight)
        r.setRight(r.right() - margin);
    if (alignment & Qt::AlignTop)
        r.setTop(r.top() + margin);
    if (alignment & Qt::AlignBottom)
        r.setBottom(r.bottom() - margin);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawText(r, int(alignment) | Qt::TextSingleLine, text);
    painter.restore();
}

bool StringGrid::selectAllowed(int col, int row)
{
    if (isFixed(col, row))
        return false;
    bool canSelect = true;
    if (onSelectCell)
        onSelectCell(col, row, canSelect);
    return canSelect;
}

void StringGrid::selectCurrent()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && !extending_)
        anchor_ = QPoint(current.column(), current.row());
    selecting_ = true;
    selectionModel()->clearSelection();
    if (current.isValid() && rangeSelect_ && !rowSelect_) {
        const GridRect block = selection();
        selectionModel()->select(QItemSelection(model_->index(block.top, block.left),
                                                model_->index(block.bottom, block.right)),
                                 QItemSelectionModel::Select);
    } else if (current.isValid()) {
        selectionModel()->select(current, rowSelect_ ? QItemSelectionModel::Select | QItemSelectionModel::Rows
                                                     : QItemSelectionModel::Select);
    }
    selecting_ = false;
    invalidate();
}

void StringGrid::ensureCurrent()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && !isFixed(current.column(), current.row()))
        return;
    selecting_ = true;
    if (fixedRows_ < rowCount_ && fixedCols_ < colCount_)
        selectionModel()->setCurrentIndex(model_->index(fixedRows_, fixedCols_), QItemSelectionModel::NoUpdate);
    selecting_ = false;
    selectCurrent();
}

void StringGrid::paintCell(QPainter* painter, const QRect& rect, int col, int row)
{
    GridDrawState state;
    state.fixed = isFixed(col, row);
    const QModelIndex index = model_->index(row, col);
    state.selected = !state.fixed && selectionModel()->isSelected(index);
    state.focused = hasFocus() && index == currentIndex();
    QColor background = color();
    QColor text = palette().color(QPalette::Text);
    if (state.fixed) {
        background = fixedColor_;
    } else if (state.selected && (!state.focused || rowSelect_)) {
        background = palette().color(QPalette::Highlight);
        text = palette().color(QPalette::HighlightedText);
    }
    painter->save();
    painter->setFont(font());
    painter->setBrush(background);
    painter->setPen(text);
    if (defaultDrawing_) {
        painter->fillRect(rect, background);
        // What shows now: a paint is no reader that must wait for the owner to fill the grid.
        drawCellText(*painter, rect, texts_.value(key(col, row)));
        if (state.focused) {
            // A frame only: the brush holds the background, which would cover the text.
            painter->save();
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(text, 1, Qt::DotLine));
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
    if (onDrawCell)
        onDrawCell(col, row, rect, state, *painter);
    painter->restore();
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->parentWidget() == viewport()) {
        if (filterKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return Control<QTableView>::eventFilter(watched, event);
}

void StringGrid::fitColumn(int col, const QStringList& texts, int besides)
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, fontMetrics().horizontalAdvance(text));
    // drawCellText keeps its margin from both edges.
    const int needed = widest + 2 * 2 + besides;
    if (colWidths(col) < needed)
        setColWidth(col, needed);
}

void StringGrid::setColWidths(std::initializer_list<int> widths)
{
    int col = 0;
    for (int width : widths)
        setColWidth(col++, width);
}
