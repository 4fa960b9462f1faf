/*
 * Keeps the reading grid: stores each reading with its time, draws the marker, tick and
 * button-like cells, and answers mouse clicks on them. A stored reading moves the current row,
 * whose number lives in a label's caption, and the drawing code reads it back from there.
 * RowLogFlags decides which rows are ticked and which are blanked after a click on a flag. Stored
 * readings are announced to the datalogger windows in a separate hand-over step, which may run
 * long enough for windows to close.
 */
#include "devices/common/frames/instrument_window.h"

#include "devices/common/frames/instrument_window_host.h"
#include "devices/common/widgets/instrument_window_style.h"
#include "devices/common/frames/reading_collector.h"
#include "devices/common/codecs/reply_values.h"
#include "forms/button.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/string_grid.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "services/window_captions.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <algorithm>

using namespace instrument_style;

namespace {

bool exactlyShiftAndLeft(Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    // Another button held together with the left one makes the test fail. No held button passes
    // too, which is also the result without an application object.
    const QGuiApplication* app = qGuiApp;
    const Qt::MouseButtons held = app ? QGuiApplication::mouseButtons() : Qt::MouseButtons();
    return button == Qt::LeftButton && shift == Qt::ShiftModifier
           && (held == Qt::NoButton || held == Qt::LeftButton);
}

}

// ---------------------------------------------------------------- reading grid and hand-over

bool InstrumentWindow::rowLogged(int row) const
{
    // A row beyond the end of the list counts as not logged, so the list may be shorter than the
    // grid.
    return row >= 0 && std::size_t(row) < RowLogFlags.size() && RowLogFlags[std::size_t(row)];
}

void InstrumentWindow::setCurrentRow(int row)
{
    // The caption is the only store of the row here. In the zero-based style row 3 is written as
    // "2", and currentRow adds the 1 back.
    if (currentRowLabel)
        currentRowLabel->setCaption(QString::number(gridStyle_.zeroBasedCurrentRow ? row - 1 : row));
}

// Returns 0 when there is no label or its caption is no number. That is the heading row, which
// gridDrawCell skips, so no marker is drawn.
int InstrumentWindow::currentRow() const
{
    if (!currentRowLabel)
        return 0;
    bool ok = false;
    const int n = currentRowLabel->caption().trimmed().toInt(&ok);
    if (!ok)
        return 0;
    return gridStyle_.zeroBasedCurrentRow ? n + 1 : n;
}

void InstrumentWindow::storeReading(int row, const QString& valueText, const QString& unitsText)
{
    // The clock is read once, so the time and date cells belong to the same moment even around
    // midnight.
    const double now = Clock::now();
    if (grid) {
        grid->setCell(1, row, valueText);
        grid->setCell(2, row, unitsText);
        grid->setCell(3, row, timeText(now));
        grid->setCell(4, row, dateText(now));
    }
    setCurrentRow(row);
    // The written cells repaint themselves; the markers may have moved to another row,
    // and the flags are drawn from the window's own list.
    if (grid) {
        grid->invalidateColumn(gridStyle_.markerColumn);
        grid->invalidateColumn(gridStyle_.tickColumn);
    }
}

bool InstrumentWindow::handOverReadings()
{
    // The guard turns null if this window is deleted while a collector runs. On false the caller
    // must not touch the window's members again.
    QPointer<InstrumentWindow> alive(this);
    handReadingsToDatalogger(mdiFrame());
    return !alive.isNull();
}

void handReadingsToDatalogger(MdiFrame* frame)
{
    if (!frame)
        return;
    // The frame's children that collect, in the frame's order; the list may change
    // while a collector runs (it can open boxes).
    const QList<Form*> frameChildren = frame->mdiChildren();
    // Guarded pointers, because a collector that runs early in the loop may close a form that is
    // still to come.
    QList<QPointer<Form>> children;
    for (ReadingCollector* collector : ReadingCollector::all()) {
        auto* form = dynamic_cast<Form*>(collector);
        if (form && frameChildren.contains(form))
            children << form;
    }
    // The registry is in order of construction, so the forms are sorted by their place in the list
    // of children taken above.
    std::sort(children.begin(), children.end(), [&frameChildren](const QPointer<Form>& a, const QPointer<Form>& b) {
        return frameChildren.indexOf(a.data()) < frameChildren.indexOf(b.data());
    });
    for (const QPointer<Form>& child : children) {
        // The caption is compared just before each call, so a change made by an earlier collector
        // counts.
        if (!child || child->caption() != DataloggerCaption)
            continue;
        if (auto* collector = dynamic_cast<ReadingCollector*>(child.data()))
            collector->readingsChanged();
    }
}

bool InstrumentWindow::markerOnRow(int row) const
{
    switch (gridStyle_.marker) {
    case ReadingGridStyle::Marker::CurrentRowLabel:
        return currentRow() == row;
    case ReadingGridStyle::Marker::PolledRow:
        // Steps count from 0 and reading rows from 1: step 0 marks row 1.
        return session_->steps().step() + 1 == row;
    case ReadingGridStyle::Marker::AllRows:
        return true;
    case ReadingGridStyle::Marker::None:
        return false;
    }
    return false;
}

void InstrumentWindow::gridDrawCell(int col, int row, const QRect& rect, GridDrawState state,
                                    QPainter& painter)
{
    Q_UNUSED(state);
    if (row < 1)
        return;
    // The first matching branch wins, so the marker and tick columns take precedence over the
    // setpoint and units cells. Each branch fills the cell first, which wipes a marker or tick
    // that no longer applies.
    if (col == gridStyle_.markerColumn) {
        painter.fillRect(rect, painter.brush());
        if (markerImage && markerOnRow(row))
            painter.drawPixmap(rect.left() + 1, rect.top(), markerImage->picture());
    } else if (col == gridStyle_.tickColumn) {
        painter.fillRect(rect, painter.brush());
        if (tickImage && rowLogged(row))
            painter.drawPixmap(rect.left() + 1, rect.top(), tickImage->picture());
    } else if (col == 1 && row == 1 && gridStyle_.setpointCell) {
        painter.fillRect(rect, painter.brush());
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, grid->cells(1, 1));
        // QRect::right() is one less than left plus width, hence the + 1: a cell at 0 and 60 wide
        // has right() 59 and its edge at 60.
        if (setImage)
            painter.drawPixmap(rect.right() + 1 - setPictureRoom, rect.top() + 3, setImage->picture());
    } else if (col == 2 && gridStyle_.unitsCell) {
        painter.fillRect(rect, painter.brush());
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, grid->cells(2, row));
        if (setImage)
            painter.drawPixmap(rect.right() + 1 - setPictureRoom, rect.top() + 3, setImage->picture());
    }
}

// The caller must pass a row of at least 1, as a negative one would index outside the list. Forced
// rows keep their flag but still get their text written. The list grows on demand: row 5 with 3
// entries makes it 6 long.
void InstrumentWindow::flagCellClicked(int row)
{
    const auto& forced = gridStyle_.forcedRows;
    const bool isForced = std::find(forced.begin(), forced.end(), row) != forced.end();
    if (gridStyle_.clickTogglesFlag && !isForced) {
        if (RowLogFlags.size() <= std::size_t(row))
            RowLogFlags.resize(std::size_t(row) + 1, false);
        RowLogFlags[std::size_t(row)] = !RowLogFlags[std::size_t(row)];
    }
    grid->setCell(gridStyle_.flagTextColumn, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void InstrumentWindow::gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (!grid)
        return;
    int col = -1;
    int row = -1;
    grid->mouseToCell(x, y, &col, &row);
    if (col == gridStyle_.flagColumn && row >= 1 && row < grid->rowCount()) {
        flagCellClicked(row);
        // Unlogged rows show nothing, so no stale reading looks current.
        for (int r = 1; r < grid->rowCount(); ++r) {
            if (rowLogged(r))
                continue;
            // Column 0 stays, since it holds the channel names that unitsCellClicked passes on.
            for (int c = 1; c < grid->colCount(); ++c)
                grid->setCell(c, r, QString());
        }
        grid->invalidate();
    }
    // Shift and left click on any part of the grid turns to the interface page; notebookMouseDown
    // is the way back to the data page.
    if (exactlyShiftAndLeft(button, shift) && notebook)
        notebook->setActivePage(names_.interfacePage);
}

void InstrumentWindow::gridMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(shift);
    if (!grid)
        return;
    int col = -1;
    int row = -1;
    grid->mouseToCell(x, y, &col, &row);
    // The setpoint cell answers only in row 1, while a units cell answers in every reading row.
    // Both act on release, with the cell under the pointer at that moment.
    if (gridStyle_.setpointCell && col == 1 && row == 1 && instrumentWindowHost().openSetpointDialog)
        instrumentWindowHost().openSetpointDialog(*this, grid->cells(1, 1));
    else if (gridStyle_.unitsCell && col == 2 && row >= 1 && row < grid->rowCount())
        unitsCellClicked(row);
}

void InstrumentWindow::buildUnitsExchange()
{
    QWidget* page = notebook ? notebook->page(names_.interfacePage) : nullptr;
    // Without a notebook or that page the labels are placed on the window itself, so they have a
    // parent in either case.
    QWidget* parent = page ? page : static_cast<QWidget*>(this);
    unitLabel = new Label(parent, QStringLiteral("UnitLabel"));
    channelLabel = new Label(parent, QStringLiteral("ChannelLabel"));
    keepHidden(unitLabel);
    keepHidden(channelLabel);
}

void InstrumentWindow::unitsCellClicked(int row)
{
    // The channel is written counting from 0, so row 1 gives "0". It is set before the dialog
    // opens, and also when no dialog hook is filled.
    if (channelLabel)
        channelLabel->setCaption(QString::number(row - 1));
    if (instrumentWindowHost().openUnitsDialog)
        instrumentWindowHost().openUnitsDialog(*this, grid->cells(0, row), grid->cells(2, row));
}

void InstrumentWindow::notebookMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                         int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    if (exactlyShiftAndLeft(button, shift) && notebook)
        notebook->setActivePage(names_.dataPage);
}

void InstrumentWindow::showHintOf(QWidget* control)
{
    const auto& show = instrumentWindowHost().showStatusHint;
    if (!show)
        return;
    // Clearing first removes the previous control's hint when this one is null or is no
    // ControlBase.
    show(QString());
    if (auto* component = dynamic_cast<ControlBase*>(control))
        show(component->hint());
}
