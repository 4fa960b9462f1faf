/*
 * Builds an instrument window's frame from a table of component names and drives its conversation
 * with the instrument. runStart opens the connection and startCycle sends the first poll; pollTick
 * or connectionBytesArrived feeds what arrives to framing_, completeReply hands a finished reply
 * to parseReply, the collectors and the trend, and continueAfterReply sends the next poll. Silence
 * goes through replyTimedOut instead. The paths share steps_, awaitingReply_, requestsWritten_ and
 * cycleGeneration_. Reply handlers, message pumping and dialogs can close the window or send a
 * request of their own, so the code after them often tests a QPointer or one of those counters
 * first.
 */
#include "devices/common/instrument_window.h"

#include "app/text_tables.h"
#include "app/window_captions.h"
#include "devices/common/instrument_window_host.h"
#include "devices/common/reading_collector.h"
#include "devices/common/reply_values.h"
#include "devices/common/trend_graph_geometry.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/paint_box.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "platform/records.h"
#include "platform/waits.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor cream(0xFF, 0xFB, 0xF0);
const QColor navy(0, 0, 0x80);

// Shows the lines of a memo to the traffic log.
class MemoLog : public TrafficLog::Lines {
public:
    // The memo may be null in a window that names no log; the log then counts 0 lines and drops
    // what is added.
    explicit MemoLog(Memo* memo) : memo_(memo) {}
    int count() const override { return memo_ ? memo_->lines().count() : 0; }
    void clear() override
    {
        if (memo_)
            memo_->lines().clear();
    }
    void append(const QString& line) override
    {
        if (memo_)
            memo_->lines().add(line);
    }
    void insertFirst(const QString& line) override
    {
        if (memo_)
            memo_->lines().insert(0, line);
    }

private:
    // A QPointer turns null when the memo is destroyed, so a later log line falls into the null
    // branches above instead of reaching a dead widget.
    QPointer<Memo> memo_;
};

// One entry of the graph's range box: the text the user picks and the axis limits it stands for.
struct RangePreset {
    const char* text;
    double min;
    double max;
};
// The order matters: rangePresetChanged uses the box's item index as the index into this array.
// FormCreate selects item 0, so a new window starts with 0 to 100.
const RangePreset rangePresets[] = {
    {"0 to 100", 0, 100}, {"0 to 200", 0, 200}, {"0 to 500", 0, 500},
    {"0 to 1000", 0, 1000}, {"-50 to +50", -50, 50},
};
// Added after the presets, so its index equals their number. With five presets it is item 5, which
// rangePresetChanged recognises by std::size(rangePresets).
const char* const ownRangeItem = "Specify...";

// The bar: a row for the port and a row of buttons, and a row more for each that the
// window's width makes wrap.
constexpr int barRowTop = 8;
// The button row starts at 8 + 34 = 42. Its 25 pixel buttons end at 67, which leaves 12 of the 79
// pixels of barHeight below them. A wrapped row adds one more pitch.
constexpr int barRowPitch = 34;
constexpr int barHeight = 79;
constexpr int barMargin = 8;
// arrangeBar keeps the designed distance between two neighbours but limits it to between barGap
// and barWidestGap, so a hidden control leaves no wide hole in the row.
constexpr int barGap = 5;
constexpr int barWidestGap = 12;

// What the "Set" picture takes at the right of the setpoint cell.
constexpr int setPictureRoom = 30;

// The graph page's controls: two rows on a panel above the graph.
constexpr int graphControlsMargin = 6;
constexpr int graphControlsTop = 6;
constexpr int graphControlsRowPitch = 27;
constexpr int graphControlsGap = 10;
// 6 + 2 * 27 = 60 pixels. buildGraphControls steps by the same pitch, so a third row of controls
// needs a larger factor here too.
constexpr int graphPanelHeight = graphControlsTop + 2 * graphControlsRowPitch;
// These are the patterns for the graph's value labels. The first one also serves in a window that
// has no decimals box.
const QStringList labelFormats = {"0.0", "0.00", "0.000", "0.0000", "0.00000"};

QString currentText(const TextEntry& entry)
{
    return entry.current;
}

// True for Shift with the left button and nothing else: Ctrl+Shift fails the equality test, and so
// does a second mouse button held down. No button held is accepted as well as the left one, so the
// test does not depend on the application's button state already showing the press.
bool exactlyShiftAndLeft(Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    const QGuiApplication* app = qGuiApp;
    const Qt::MouseButtons held = app ? QGuiApplication::mouseButtons() : Qt::MouseButtons();
    return button == Qt::LeftButton && shift == Qt::ShiftModifier
           && (held == Qt::NoButton || held == Qt::LeftButton);
}

// An empty name means that the window lacks this component. The result is then null, which is why
// the code using these pointers tests them first.
template <class T>
T* build(QWidget* parent, const QString& name)
{
    return name.isEmpty() ? nullptr : new T(parent, name);
}

}

// One host serves the whole program, created at the first call. Its members are callbacks that may
// be unset, so callers test each one before using it.
InstrumentWindowHost& instrumentWindowHost()
{
    static InstrumentWindowHost host;
    return host;
}

// The order in the body matters: buildFrame creates components by names_, drawPictures fills the
// images it created, and the log can be given its memo only once logMemo exists.
InstrumentWindow::InstrumentWindow(const QString& className, const InstrumentFrameNames& names)
    : Form(className), names_(names)
{
    setBorderless(true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    buildFrame();
    drawPictures();
    log_.setLines(std::make_unique<MemoLog>(logMemo));
    onClose = [this](CloseAction& action) { FormClose(action); };
}

InstrumentWindow::~InstrumentWindow() = default;

// Creates what names_ names and wires the events. The positions set here are the designed ones;
// FormCreate later sizes the window and lets arrangeBar move the bar's controls.
void InstrumentWindow::buildFrame()
{
    setBounds(0, 0, designedWidth, 520);
    titlePanel = build<Panel>(this, names_.titlePanel);
    if (titlePanel) {
        titlePanel->setAlign(Align::Top);
        titlePanel->setHeight(24);
        QFont bold = titlePanel->font();
        bold.setBold(true);
        titlePanel->setFont(bold);
        markerImage = build<Image>(titlePanel, names_.markerImage);
        tickImage = build<Image>(titlePanel, names_.tickImage);
        // The two images stay invisible because they only hold pictures: gridDrawCell paints their
        // pixmaps into the grid's cells.
        for (Image* picture : {markerImage, tickImage}) {
            if (picture) {
                picture->setBounds(4, 4, 17, 16);
                picture->setVisible(false);
            }
        }
    }

    bar = build<Panel>(this, names_.bar);
    // Without a bar the port panel, the buttons and the port state label sit directly on the form.
    QWidget* barParent = bar ? static_cast<QWidget*>(bar) : this;
    if (bar) {
        bar->setAlign(Align::Bottom);
        bar->setHeight(barHeight);
        bar->onMouseMove = [this](Qt::KeyboardModifiers, int, int) { showHintOf(bar); };
    }
    portPanel = build<Panel>(barParent, names_.portPanel);
    if (portPanel) {
        portPanel->setBounds(8, 8, 140, 25);
        portPanel->setColor(cream);
        portPanel->onClick = [this] { showInterfacePage(); };
    }
    int buttonLeft = 8;
    // Moves buttonLeft on only when a button is really built, so a button the window does not name
    // leaves no gap. The order of the calls below is the order on the bar.
    auto barButton = [&](const QString& name, const char* caption) {
        Button* b = build<Button>(barParent, name);
        if (b) {
            b->setCaption(QString::fromLatin1(caption));
            b->setBounds(buttonLeft, barRowTop + barRowPitch, barButtonWidth, 25);
            buttonLeft += barButtonWidth + barGap;
        }
        return b;
    };
    interfaceButton = barButton(names_.interfaceButton, "Interface");
    graphButton = barButton(names_.graphButton, "Graph");
    startButton = barButton(names_.startButton, "Start Device");
    removeButton = barButton(names_.removeButton, "Remove");
    if (interfaceButton)
        interfaceButton->onClick = [this] { showDataPage(); };
    if (graphButton)
        graphButton->onClick = [this] { showGraphPage(); };
    if (startButton)
        startButton->onClick = [this] { startClicked(); };
    if (removeButton)
        removeButton->onClick = [this] { removeClicked(); };
    setImage = build<Image>(barParent, names_.setImage);
    if (setImage) {
        setImage->setBounds(buttonLeft, 8, 33, 17);
        setImage->setVisible(false);
    }

    // A window without a notebook ends here, so this method builds neither its pages nor its port
    // state label and poll timer.
    notebook = build<Notebook>(this, names_.notebook);
    if (!notebook)
        return;
    notebook->setAlign(Align::Client);
    notebook->onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        notebookMouseDown(b, s, x, y);
    };
    // Adds a page only if it has a name; the blocks below skip their contents on null. The page
    // gets the notebook's mouse handler as well, so Shift with a left click works on the page's
    // own surface.
    auto page = [this](const QString& pageName) -> NotebookPage* {
        if (pageName.isEmpty())
            return nullptr;
        NotebookPage* p = notebook->addPage(pageName);
        p->onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
            notebookMouseDown(b, s, x, y);
        };
        return p;
    };

    if (NotebookPage* interfacePage = page(names_.interfacePage)) {
        diagnosticsPanel = build<Panel>(interfacePage, names_.diagnosticsPanel);
        const bool anyLabel = !names_.diagnosticLabels.isEmpty() || !names_.currentRowLabel.isEmpty();
        // Without a panel of its own the labels get a strip below the log, which would
        // otherwise cover them.
        if (!diagnosticsPanel && anyLabel) {
            labelStrip_ = new Panel(interfacePage, QString());
            labelStrip_->setAlign(Align::Bottom);
            labelStrip_->setHeight(24);
        }
        QWidget* labelParent = diagnosticsPanel ? static_cast<QWidget*>(diagnosticsPanel)
                                                : labelStrip_ ? static_cast<QWidget*>(labelStrip_) : interfacePage;
        if (diagnosticsPanel) {
            diagnosticsPanel->setAlign(Align::Bottom);
            diagnosticsPanel->setHeight(60);
        }
        int labelLeft = 8;
        // The labels share the designed width evenly: three of them stand a third of designedWidth
        // - 16 apart. The lower bound of 1 avoids a division by zero when there are none.
        const int labelPitch = (designedWidth - 16) / std::max<int>(1, int(names_.diagnosticLabels.size()));
        for (const QString& name : names_.diagnosticLabels) {
            Label* label = new Label(labelParent, name);
            label->setCaption(QStringLiteral("Data"));
            label->setLeft(labelLeft);
            label->setTop(labelStrip_ ? 4 : 8);
            labelLeft += labelPitch;
            diagnosticLabels << label;
            // The current row label may be one of the diagnostic labels. It is then shared, and
            // the block after the loop builds no second one.
            if (name == names_.currentRowLabel)
                currentRowLabel = label;
        }
        if (!currentRowLabel && !names_.currentRowLabel.isEmpty()) {
            currentRowLabel = new Label(labelParent, names_.currentRowLabel);
            currentRowLabel->setCaption(QStringLiteral("Data"));
            currentRowLabel->setLeft(8);
            currentRowLabel->setTop(labelStrip_ ? 4 : 32);
        }
        logMemo = build<Memo>(interfacePage, names_.log);
        if (logMemo) {
            logMemo->setAlign(Align::Client);
            logMemo->setColor(cream);
            logMemo->setReadOnly(true);
            logMemo->setWordWrap(false);
        }
    }

    if (NotebookPage* dataPage = page(names_.dataPage)) {
        grid = build<StringGrid>(dataPage, names_.grid);
        if (grid) {
            grid->setAlign(Align::Client);
            // Columns 0 to 6. storeReading writes value, units, time and date into columns 1 to 4;
            // which columns hold the marker, the tick and the log flag is set in gridStyle_.
            grid->setColCount(7);
            grid->setDefaultColWidth(60);
            grid->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
                gridDrawCell(c, r, rect, s, p);
            };
            grid->onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                gridMouseDown(b, s, x, y);
            };
            grid->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                gridMouseUp(b, s, x, y);
            };
            grid->onMouseMove = [this](Qt::KeyboardModifiers, int, int) { showHintOf(grid); };
        }
    }

    if (NotebookPage* graphPage = page(names_.graphPage)) {
        graphPanel = build<Panel>(graphPage, names_.graphPanel);
        QWidget* controls = graphPanel ? static_cast<QWidget*>(graphPanel) : graphPage;
        if (graphPanel) {
            graphPanel->setAlign(Align::Top);
            graphPanel->setHeight(graphPanelHeight);
        }
        buildGraphControls(controls);
        graphBox = build<PaintBox>(graphPage, names_.paintBox);
        if (graphBox) {
            graphBox->setAlign(Align::Client);
            graphBox->onPaint = [this](QPainter& painter) {
                // Has to come before the painting, because PaintTrendGraph draws nothing at all,
                // not even the frame, while the trend has no row.
                trend_.ensureRow();
                PaintTrendGraph(painter, graphBox->size());
            };
        }
    }

    if (NotebookPage* controlsPage = page(names_.controlsPage)) {
        if (Label* l = build<Label>(controlsPage, names_.setpointLabel)) {
            l->setCaption(QStringLiteral("Setpoint"));
            l->setLeft(16);
            l->setTop(20);
        }
        setpointEdit = build<Edit>(controlsPage, names_.setpointEdit);
        if (setpointEdit)
            setpointEdit->setGeometry(80, 16, 100, 21);
        sendButton = build<Button>(controlsPage, names_.sendButton);
        if (sendButton) {
            sendButton->setCaption(QStringLiteral("Send"));
            sendButton->setBounds(188, 14, 60, 25);
            sendButton->onClick = [this] { Button8Click(sendButton); };
        }
    }
    if (!names_.dataPage.isEmpty())
        notebook->setActivePage(names_.dataPage);

    if (!names_.portStateLabel.isEmpty()) {
        // A label of this name may have been built above, for instance among the diagnostic
        // labels. It is then used as it is, and a new one goes on the bar only when none is found.
        portStateLabel = component<Label>(names_.portStateLabel);
        if (!portStateLabel) {
            portStateLabel = new Label(barParent, names_.portStateLabel);
            portStateLabel->setBounds(160, 12, 200, 16);
        }
    }

    // Created switched off: runStart or SendNextPollCommand switches it on once there is something
    // to wait for.
    pollTimer = names_.pollTimer.isEmpty() ? nullptr : new Timer(this, names_.pollTimer);
    if (pollTimer) {
        pollTimer->setEnabled(false);
        pollTimer->setInterval(1000);
        pollTimer->onTimer = [this] { pollTick(); };
    }
}

// The graph's controls in two rows, so they fit the narrowest window: the range and the
// label format, then Max, Min and Apply. Each box stands right after its label, however
// wide the label's font makes it.
void InstrumentWindow::buildGraphControls(QWidget* controls)
{
    int left = graphControlsMargin;
    int top = graphControlsTop;
    // Places a control at the current position and moves on. The height is chosen by comparing
    // with applyButton, so that member must be assigned before the button is passed in: it gets 23
    // pixels, the boxes and edits 21.
    const auto next = [&](QWidget* control, int width) {
        control->setGeometry(left, top, width, control == applyButton ? 23 : 21);
        left += width + graphControlsGap;
    };
    const auto label = [&](const QString& name, const char* caption) {
        if (Label* l = build<Label>(controls, name)) {
            l->setCaption(QString::fromLatin1(caption));
            l->setLeft(left);
            l->setTop(top + 4);
            left += l->width() + 4;
        }
    };
    label(names_.rangeLabel, "Range:");
    rangeBox = build<ComboBox>(controls, names_.rangeBox);
    if (rangeBox) {
        QStringList items;
        for (const RangePreset& preset : rangePresets)
            items << QString::fromLatin1(preset.text);
        items << QString::fromLatin1(ownRangeItem);
        rangeBox->setItems(items);
        rangeBox->setIgnoreTypedKeys(true);
        next(rangeBox, 100);
        rangeBox->onChange = [this] { rangePresetChanged(); };
    }
    label(names_.decimalsLabel, "Decimals");
    decimalsBox = build<ComboBox>(controls, names_.decimalsBox);
    if (decimalsBox) {
        decimalsBox->setStyle(ComboStyle::DropDown);
        decimalsBox->setItems(labelFormats);
        next(decimalsBox, 72);
        decimalsBox->onChange = [this] { labelFormatChanged(); };
    }

    left = graphControlsMargin;
    top += graphControlsRowPitch;
    label(names_.maxLabel, "Max");
    maxEdit = build<Edit>(controls, names_.maxEdit);
    if (maxEdit)
        next(maxEdit, 56);
    label(names_.minLabel, "Min");
    minEdit = build<Edit>(controls, names_.minEdit);
    if (minEdit)
        next(minEdit, 56);
    applyButton = build<Button>(controls, names_.applyButton);
    if (applyButton) {
        applyButton->setCaption(QStringLiteral("Apply"));
        next(applyButton, 60);
        applyButton->onClick = [this] { applyRange(); };
    }
}

// The bar's shown controls keep their designed row (the port row or the button row) and
// their order in it, and stand one after the other; a control that would pass the
// window's right edge starts a new row below, and the bar grows to hold it.
void InstrumentWindow::arrangeBar()
{
    if (!bar)
        return;
    // A control's place as it stands when arrangeBar is called, taken as its design. Keeping x
    // here lets the gaps be computed from the old places while the controls are already being
    // moved.
    struct Item {
        QWidget* control;
        int row;         // designed row
        int rowOffset;   // designed distance from the top of its row
        int x;           // designed left
    };
    std::vector<Item> items;
    for (QObject* child : bar->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // A child that was never shown also reports itself hidden until its parent is shown, and
        // FormCreate calls this before show(). The explicit show/hide attribute singles out those
        // hidden on purpose, such as setImage, so only they lose their place.
        if (!control || !isNamedComponent(control)
            || (control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        // The limit is 8 + 34 - 5 = 37. The port state label at y 12 lands in row 0 with offset 4,
        // a button at y 42 in row 1 with offset 0.
        const int row = control->y() < barRowTop + barRowPitch - barGap ? 0 : 1;
        items.push_back({control, row, control->y() - (barRowTop + row * barRowPitch), control->x()});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.row != b.row ? a.row < b.row : a.x < b.x; });

    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge before
    // the margin is taken off.
    const int right = bar->contentsRect().right() + 1 - barMargin;
    // Counts over both designed rows: if the port row wraps once, the whole button row moves down
    // one pitch too.
    int wraps = 0;
    int left = barMargin;
    const Item* previous = nullptr;
    for (const Item& item : items) {
        const int width = item.control->width();
        // The first control of a row is placed without the width test, so one wider than the bar
        // still gets a place and causes no empty row.
        if (!previous || previous->row != item.row) {
            left = barMargin;
        } else {
            // For example, the port panel spans 8 to 148 and the state label is designed at 160:
            // the gap of 12 is within the limits and stays. A gap of 40 would shrink to 12, an
            // overlap would become 5.
            left += std::clamp(item.x - (previous->x + previous->control->width()), barGap, barWidestGap);
            if (left + width > right) {
                ++wraps;
                left = barMargin;
            }
        }
        item.control->move(left, barRowTop + (item.row + wraps) * barRowPitch + item.rowOffset);
        left += width;
        previous = &item;
    }
    bar->setHeight(barHeight + wraps * barRowPitch);
}

// A column is widened, never narrowed, to what it shows in this locale and font: the
// time and the date of a reading, and a setpoint clear of the "Set" picture.
void InstrumentWindow::fitGridColumns()
{
    // The caller has made sure there is a grid. The room for the picture is the same constant that
    // gridDrawCell uses to place it, so the two must change together.
    const double sample = widestDateTimeSample();
    grid->fitColumn(3, {timeText(sample)});
    grid->fitColumn(4, {dateText(sample)});
    if (gridStyle_.setpointCell)
        grid->fitColumn(1, {QStringLiteral("-1000.00")}, setPictureRoom);
}

// Draws the small pictures in code, at the sizes buildFrame gave their images. Each painter is
// ended before its pixmap is handed over, since a pixmap should not be passed on while a painter
// is still active on it.
void InstrumentWindow::drawPictures()
{
    if (markerImage) {
        QPixmap marker(17, 16);
        marker.fill(Qt::white);
        QPainter p(&marker);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(navy);
        p.drawPolygon(QPolygon({QPoint(4, 3), QPoint(13, 8), QPoint(4, 13)}));
        p.end();
        markerImage->setPicture(marker);
    }
    if (tickImage) {
        QPixmap tick(17, 16);
        tick.fill(Qt::white);
        QPainter p(&tick);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0x80, 0), 2.5));
        p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(7, 12), QPoint(14, 3)}));
        p.end();
        tickImage->setPicture(tick);
    }
    if (setImage) {
        QPixmap set(33, 17);
        set.fill(QColor(0xE0, 0xE0, 0xE0));
        QPainter p(&set);
        p.setPen(Qt::darkGray);
        p.drawRect(0, 0, 32, 16);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Tahoma"), 7));
        p.drawText(QRect(0, 0, 33, 17), Qt::AlignCenter, QStringLiteral("Set"));
        p.end();
        setImage->setPicture(set);
    }
}

void InstrumentWindow::setLogLimit(int lines, TrafficLog::Placement placement)
{
    log_.setLimit(lines);
    log_.setPlacement(placement);
}

// ---------------------------------------------------------------- creation and closing

void InstrumentWindow::FormCreate()
{
    // Finishes the window once the program's settings are known. The width has to be set before
    // arrangeBar, which wraps the controls by it, and the bar is arranged before show() so that
    // the user does not see it jump.
    const InstrumentWindowHost& host = instrumentWindowHost();
    if (titlePanel && host.panelColour)
        titlePanel->setColor(host.panelColour());
    if (host.formColour)
        setColor(host.formColour());
    setLeft(host.interfaceWindowWidth ? host.interfaceWindowWidth() + 1 : 0);
    setTop(0);
    if (interfaceButton)
        interfaceButton->setCaption(currentText(DynamicCaptions[67]));
    if (removeButton)
        removeButton->setCaption(currentText(DynamicCaptions[68]));
    if (startButton)
        startButton->setCaption(currentText(DynamicCaptions[69]));
    if (graphButton)
        graphButton->setCaption(currentText(DynamicCaptions[70]));
    if (host.childWindowHeight)
        setHeight(host.childWindowHeight());
    // The window has no border to move or size it by: it takes the space right of the
    // interface window, and what stands by its width (the bar, the graph's scale) follows.
    if (host.childAreaWidth && host.childAreaWidth() - left() > 0)
        setWidth(host.childAreaWidth() - left());
    arrangeBar();
    // A window that moved the labels elsewhere leaves their strip empty.
    if (labelStrip_ && labelStrip_->findChildren<QWidget*>().isEmpty())
        labelStrip_->setVisible(false);
    show();
    if (rangeBox)
        rangeBox->setItemIndex(0);
    if (decimalsBox)
        decimalsBox->setItemIndex(0);
    // Called directly so that the limits and the Max and Min fields are filled in any case.
    // Without a range box it takes item 0, which gives 0 and 100.
    rangePresetChanged();
    if (grid) {
        if (tickImage)
            grid->setColWidth(gridStyle_.tickColumn, tickImage->width());
        if (markerImage)
            grid->setColWidth(gridStyle_.markerColumn, markerImage->width());
        fitGridColumns();
    }
    if (tipsMode_ != TipsMode::None)
        toggleBalloonTips();
    // Most ticks find nothing to read; those of all windows share the program's wake-ups.
    if (pollTimer)
        pollTimer->setCoarse(true);
    for (Timer* timer : ownTimers_)
        timer->setCoarse(true);
}

// The timers stop first, so no tick works on a link that is being closed. The local mode command
// has to go out before close(), because it is sent only while the connection is open.
void InstrumentWindow::FormClose(CloseAction& action)
{
    if (pollTimer)
        pollTimer->setEnabled(false);
    for (Timer* timer : ownTimers_)
        timer->setEnabled(false);
    if (instrumentWindowHost().deleteOwnTreeNode)
        instrumentWindowHost().deleteOwnTreeNode(*this);
    sendLocalModeCommand();
    connection().close();
    setPortState(portStateTexts_.closed);
    running_ = false;
    action = CloseAction::Free;
}

// The timer starts switched off, and the window that adds it enables it. Being in ownTimers_ makes
// FormClose stop it and FormCreate set it coarse; one added after FormCreate keeps its own
// setting.
Timer* InstrumentWindow::addOwnTimer(const QString& name, int intervalMs, std::function<void()> tick)
{
    auto* timer = new Timer(this, name);
    timer->setEnabled(false);
    timer->setInterval(intervalMs);
    timer->onTimer = std::move(tick);
    ownTimers_ << timer;
    return timer;
}

// Written without being logged or counted as a request, so nothing waits for an answer to it.
void InstrumentWindow::sendLocalModeCommand()
{
    if (!localModeCommand_.isEmpty() && connection().isOpen())
        writeCommand(localModeCommand_);
}

// ---------------------------------------------------------------- pages and titles

void InstrumentWindow::setTitle(const QString& suffix)
{
    if (titlePanel && titleNamesPage_)
        titlePanel->setCaption(modelTitle() + suffix);
}

void InstrumentWindow::showDataPage()
{
    if (notebook)
        notebook->setActivePage(names_.dataPage);
    setTitle(QStringLiteral(" - Channel Data"));
}

void InstrumentWindow::showGraphPage()
{
    if (notebook)
        notebook->setActivePage(names_.graphPage);
    setTitle(QStringLiteral(" - Channel Graph"));
}

void InstrumentWindow::showInterfacePage()
{
    if (notebook)
        notebook->setActivePage(names_.interfacePage);
    setTitle(QStringLiteral(" - Interface"));
}

void InstrumentWindow::startClicked()
{
    runStart();
    setTitle(QStringLiteral(" - Interface"));
}

void InstrumentWindow::removeClicked()
{
    const DialogButton answer =
        dialogs().question(currentText(MessageTexts[15]), {DialogButton::Yes, DialogButton::No});
    if (answer == DialogButton::Yes)
        close();
}

// ---------------------------------------------------------------- connection and poll cycle

InstrumentConnection& InstrumentWindow::connection()
{
    // The connection given to useConnection wins over the built-in serial port. The cycle reaches
    // its link through this method, so it works the same for both kinds.
    return network_ ? *network_ : static_cast<InstrumentConnection&>(serial_);
}

// Takes ownership and drops the connection used before; null goes back to the serial port. The
// callbacks belong to the connection and may fire late, so each one tests that the window still
// exists before using it.
void InstrumentWindow::useConnection(std::unique_ptr<InstrumentConnection> connection)
{
    network_ = std::move(connection);
    if (!network_)
        return;
    QPointer<InstrumentWindow> alive(this);
    network_->onBytesArrived = [this, alive] {
        if (alive)
            connectionBytesArrived();
    };
    // The cycle begins once the connection is up; a failure waits for the watchdog,
    // whose restart connects again.
    network_->onConnected = [this, alive] {
        // A connection that comes up after the window was stopped is ignored. While connecting,
        // running_ is already true, because runStart sets it before it returns.
        if (alive && running_) {
            openFailureShown_ = false;
            setPortState(portStateTexts_.open);
            startCycle();
        }
    };
    network_->onFailed = [this, alive](const QString& why) {
        if (alive)
            log_.add(why);
    };
    network_->onClosedByPeer = [this, alive] {
        if (alive)
            log_.add(QStringLiteral("Disconnected"));
    };
}

bool InstrumentWindow::openConnectionWith(const SerialSetup& setup)
{
    serial_.setSetup(setup);
    return connection().open(connectionTarget());
}

QString InstrumentWindow::connectionTarget() const
{
    // The port panel's caption is not just a display: Start connects to whatever text stands
    // there.
    return portPanel ? portPanel->caption() : QString();
}

// Sizes the trend and the log flags for the window's rows and writes the flags into the grid.
// Flags are indexed by grid row, so index 0 belongs to the heading and n rows need n + 1 entries.
void InstrumentWindow::prepareStart()
{
    trend_.setRowCount(readingRows_);
    // At least 9 entries: 4 rows still give 9, while 12 rows give 13.
    const std::size_t size = std::max<std::size_t>(9, std::size_t(readingRows_) + 1);
    // With flags kept across Start, only an empty list is filled, which is the case at the first
    // start. Otherwise each start logs all reading rows again.
    if (!gridStyle_.flagsKeptAcrossStart || RowLogFlags.empty()) {
        RowLogFlags.assign(size, false);
        for (int row = 1; row <= readingRows_; ++row)
            RowLogFlags[std::size_t(row)] = true;
    }
    // Grows the list and never shortens it, so flags kept from an earlier start survive a change
    // to fewer rows.
    RowLogFlags.resize(std::max(RowLogFlags.size(), size), false);
    // Done after the flags are set or kept, so a forced row is logged even if its kept flag was
    // off.
    for (int row : gridStyle_.forcedRows)
        if (row > 0 && std::size_t(row) < RowLogFlags.size())
            RowLogFlags[std::size_t(row)] = true;
    if (grid) {
        for (int row = 1; row <= readingRows_; ++row)
            grid->setCell(gridStyle_.flagTextColumn, row, rowLogged(row) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        grid->invalidate();
    }
}

void InstrumentWindow::runStart()
{
    // Tells a completeReply still on the stack that the cycle was started anew, so that it does
    // not send a second command when it gets control back.
    ++cycleGeneration_;
    resetTrendPace();
    prepareStart();
    framing_.clear();
    unread_.clear();
    // Stays false until the link is open. If opening fails, SendNextPollCommand and SendCommand do
    // nothing.
    running_ = false;
    awaitingReply_ = false;
    sendHeld_ = false;
    firstByteRead_ = false;
    // A setpoint still waiting to go out is dropped by a new start. It survives only a restart
    // made by the watchdog, and only if the policy keeps it until the instrument has answered.
    if (setpointPolicy_.kind == SetpointPolicy::Kind::Pending
        && !(setpointPolicy_.keptUntilAnswered && restartingByWatchdog_))
        setpointPending_ = false;
    serial_.setSetup(serialSetup_);
    InstrumentConnection& link = connection();
    link.close();
    setPortState(portStateTexts_.closed);
    if (!link.open(connectionTarget())) {
        reportOpenFailure();
        return;
    }
    watchdog_.setTimeoutMs(watchdogPolicy_.ms);
    if (link.eventDriven()) {
        // Connecting: the cycle starts when the instrument accepts.
        running_ = true;
        // Starts the time allowed for connecting. The poll timer runs meanwhile, because pollTick
        // is what notices that the watchdog has expired.
        watchdog_.stamp();
        if (pollTimer)
            pollTimer->setEnabled(true);
        return;
    }
    openFailureShown_ = false;
    setPortState(portStateTexts_.open);
    running_ = true;
    startCycle();
}

void InstrumentWindow::setPortState(const QString& state)
{
    if (portStateLabel)
        portStateLabel->setCaption((portPanel ? portPanel->caption() : QString()) + state);
}

void InstrumentWindow::reportOpenFailure()
{
    // A watchdog restart that keeps failing reports once, not at every time-out.
    if (restartingByWatchdog_ && openFailureShown_)
        return;
    // Cleared again as soon as a connection opens, so a later loss of the port is reported once
    // more.
    openFailureShown_ = true;
    switch (openFailure_) {
    case OpenFailureReport::MessageText14:
        dialogs().information(currentText(MessageTexts[14]));
        return;
    case OpenFailureReport::CannotOpenWarning:
        setPortState(portStateTexts_.failed);
        dialogs().warning(QStringLiteral("Cannot open serial port"));
        return;
    }
}

void InstrumentWindow::startCycle()
{
    // Unless the window keeps its step, a new cycle begins at step 0. A window that advances
    // before sending then polls the step after it first.
    if (!cycle_.startKeepsStep)
        steps_.reset(0);
    watchdog_.stamp();
    SendNextPollCommand();
}

// The two arguments of purge stand for input and output: both styles drop waiting input, and only
// purgeBefore drops unsent output as well.
void InstrumentWindow::writeCommand(const QByteArray& bytes)
{
    InstrumentConnection& link = connection();
    if (sendStyle_.purgeBefore || sendStyle_.purgeInputBefore)
        link.purge(true, sendStyle_.purgeBefore);
    if (!sendStyle_.eachByte) {
        link.write(bytes);
        return;
    }
    // Sends one byte at a time for instruments that need a pause between characters. The pause
    // also follows the last byte and blocks the program: 5 bytes at 10 ms each take at least 50
    // ms.
    for (char byte : bytes) {
        link.write(QByteArray(1, byte));
        if (sendStyle_.pauseAfterByteMs > 0)
            sleepMs(sendStyle_.pauseAfterByteMs);
    }
}

// Sends the command of the current step, and before it a setpoint that is waiting. The step moves
// before the send, at the send or at the reply, as cycle_.advance says, and lastSentStep_ records
// what really went out for resendLastCommand. A step with an empty command sends nothing, but the
// step handling and the timer go on as usual.
void InstrumentWindow::SendNextPollCommand()
{
    if (!running_)
        return;
    // Until the time for a late answer is over, a new request could be paired with the old one's
    // reply. The poll is only noted in sendHeld_, and the timer is kept on so that tickWhileLate
    // can release it.
    if (lateAnswerPossible()) {
        // Sent once the late answer has come or can no longer come.
        sendHeld_ = true;
        if (pollTimer)
            pollTimer->setEnabled(true);
        return;
    }
    lateUntilMs_ = 0;
    sendHeld_ = false;
    QPointer<InstrumentWindow> alive(this);
    // While this is set, a refused setpoint text is only remembered, and its dialog waits until
    // the end of the method.
    inSend_ = true;
    // The setpoint goes out ahead of the poll, so the poll's reply comes after it. Under
    // keptUntilAnswered it waits until the instrument has sent at least one byte since the start.
    if (setpointPending_ && (firstByteRead_ || !setpointPolicy_.keptUntilAnswered))
        writePendingSetpoint();
    if (cycle_.advance == StepAdvance::BeforeSend)
        steps_.advance();
    lastSentStep_ = steps_.step();
    const QByteArray command = pollCommand(steps_.step());
    if (!command.isEmpty() && !connection().isOpen()) {
        // Nothing goes out: the log must not show it as sent. The watchdog reconnects.
        log_.add(QStringLiteral("not connected"));
    } else if (!command.isEmpty()) {
        if (matching_.requestStartsClean)
            startRequestClean();
        writePollCommand(command);
        logCommand(command);
        lastRequest_ = command;
        requestWritten(true);
    }
    // In this mode the step has already moved on when the reply comes, so replyFitsStep and
    // parseReply get the step after the one that was asked.
    if (cycle_.advance == StepAdvance::AtSend)
        steps_.advance();
    if (watchdogPolicy_.stampedBySends)
        watchdog_.stamp();
    // Switches the timer on again after a tick or a pending setpoint has stopped it.
    if (pollTimer)
        pollTimer->setEnabled(true);
    inSend_ = false;
    // Reported once the step's command is out, so the cycle's state is whole while the box is open.
    if (alive && refusalToShow_)
        showSetpointRefusal();
}

// Sends a single command outside the poll steps, which it leaves alone. False means that nothing
// was sent, because the window is not running or the link is not open.
bool InstrumentWindow::SendCommand(const QByteArray& command, bool replyExpected)
{
    if (!running_)
        return false;
    if (!connection().isOpen()) {
        log_.add(QStringLiteral("not connected"));
        return false;
    }
    if (matching_.requestStartsClean && replyExpected)
        startRequestClean();
    writeCommand(command);
    logCommand(command);
    lastRequest_ = command;
    requestWritten(replyExpected);
    if (replyExpected)
        watchdog_.stamp();
    return true;
}

// Bytes that came in before a request cannot be its answer, so the port's input, the half-built
// reply and the bytes left over from the last tick are dropped. An event-driven link is not purged
// here; only the two buffers are cleared.
void InstrumentWindow::startRequestClean()
{
    // A send style that purges the input before each write does it anyway.
    const bool purgedByWrite = sendStyle_.purgeBefore || sendStyle_.purgeInputBefore;
    if (!purgedByWrite && connection().isOpen() && !connection().eventDriven())
        connection().purge(true, false);
    framing_.clear();
    unread_.clear();
}

void InstrumentWindow::requestWritten(bool replyExpected)
{
    // feedBytes and connectionBytesArrived compare this count before and after a reply is handled
    // to see whether a request went out meanwhile. A command that expects no reply also ends the
    // wait for an earlier one.
    ++requestsWritten_;
    awaitingReply_ = replyExpected;
    if (replyExpected)
        requestSentMs_ = Clock::monotonicMs();
}

bool InstrumentWindow::lateAnswerPossible() const
{
    // Zero means that no late answer is waited for.
    return lateUntilMs_ > 0 && Clock::monotonicMs() < lateUntilMs_;
}

void InstrumentWindow::noteLateRequest()
{
    if (awaitingReply_)
        awaitLateAnswer();
}

// The waiting time counts from when the request was sent, not from the time-out. A request sent at
// 10000 ms with lateAnswerMs 3000 is waited for until 13000, so a time-out at 12000 leaves one
// second. The maximum keeps a longer wait that is already running.
void InstrumentWindow::awaitLateAnswer()
{
    if (matching_.lateAnswerMs <= 0 || requestSentMs_ < 0)
        return;
    lateUntilMs_ = std::max(lateUntilMs_, requestSentMs_ + matching_.lateAnswerMs);
    lateAnswerCame_ = false;
}

void InstrumentWindow::lateReplyDropped(const QByteArray& bytes)
{
    logReply(replyText(bytes));
}

// Takes the place of normal reading while a late answer may come. If one tick finds bytes, they
// are dropped and logged; if the next finds none, the wait ends and the held poll goes out.
// Without any answer, the wait ends when its time is up.
void InstrumentWindow::tickWhileLate(int queued)
{
    InstrumentConnection& link = connection();
    const bool arrived = queued > 0 || !unread_.isEmpty();
    if (arrived) {
        // The answer to the request that timed out: what it says belongs to no request now.
        // Its rest (a part, the answer to a second copy) may follow: the next request waits
        // for a tick that finds nothing.
        const QByteArray bytes = unread_ + (queued > 0 ? link.read(queued) : QByteArray());
        unread_.clear();
        framing_.clear();
        if (link.isOpen())
            link.purge(true, false);
        lateAnswerCame_ = true;
        lateReplyDropped(bytes);
    }
    if (!lateAnswerPossible() || (lateAnswerCame_ && !arrived))
        lateUntilMs_ = 0;
    // The exchange clears the flag before sending, so a held poll is released once even if
    // SendNextPollCommand has to hold it again.
    if (lateUntilMs_ == 0 && std::exchange(sendHeld_, false))
        SendNextPollCommand();
}

void InstrumentWindow::logCommand(const QByteArray& command)
{
    const QString text = logStyle_.commandPrefix + fromWindows1252(command);
    switch (logStyle_.commands) {
    case TrafficLogStyle::Commands::Stamped:
        log_.addStamped(text);
        return;
    case TrafficLogStyle::Commands::Plain:
        log_.add(text);
        return;
    case TrafficLogStyle::Commands::Noted:
        log_.addBeyondLimit(text);
        return;
    case TrafficLogStyle::Commands::None:
        return;
    }
}

void InstrumentWindow::logReply(const QString& reply)
{
    switch (logStyle_.replies) {
    case TrafficLogStyle::Replies::Stamped:
        log_.addStamped(reply);
        return;
    case TrafficLogStyle::Replies::TimeAppended:
        log_.add(reply + timeText(Clock::now()));
        return;
    case TrafficLogStyle::Replies::Plain:
        log_.add(reply);
        return;
    }
}

QString InstrumentWindow::replyText(const QByteArray& bytes) const
{
    return fromWindows1252(bytes);
}

// Decides whether silence counts at all. A policy may limit the watchdog to the time before the
// first byte since Start, or to times when a reply is really awaited.
bool InstrumentWindow::watchdogArmed() const
{
    if (watchdogPolicy_.action == TimeoutAction::None)
        return false;
    if (watchdogPolicy_.onlyUntilFirstRead && firstByteRead_)
        return false;
    if (watchdogPolicy_.onlyWhileAwaiting && !awaitingReply_)
        return false;
    return true;
}

// One turn of the timer, in which one branch at most runs. Waiting for a late answer comes first,
// then an expired watchdog, then the policies for an empty tick, and reading comes last.
void InstrumentWindow::pollTick()
{
    // A box opened while a reply is handled runs timers; a nested tick would
    // read into the buffer the outer one is working on.
    if (inTick_ || writingSetpoint_)
        return;
    inTick_ = true;
    QPointer<InstrumentWindow> alive(this);
    if (cycle_.timerStopsAtTick && pollTimer)
        pollTimer->setEnabled(false);
    InstrumentConnection& link = connection();
    // An event-driven link delivers through connectionBytesArrived, so nothing is read from it
    // here. A negative count from a port is treated as no bytes.
    const int queued = link.eventDriven() ? 0 : std::max(link.bytesWaiting(), 0);
    const bool armed = watchdogArmed();
    const bool nothing = queued == 0 && unread_.isEmpty() && !link.eventDriven();
    if (lateUntilMs_ > 0) {
        tickWhileLate(queued);
    } else if (armed && watchdog_.expired()) {
        noteLateRequest();
        replyTimedOut();
    } else if (armed && nothing && watchdogPolicy_.restartOnEmptyTick) {
        noteLateRequest();
        replyTimedOut();
    } else if (armed && nothing && watchdogPolicy_.countdownLines) {
        // timeText takes a fraction of a day, hence the division by the milliseconds in a day:
        // 30000 ms left is about 0.000347 and shows as 30 seconds.
        log_.addBeyondLimit(QStringLiteral("Interface re-starting in: ")
                          + timeText(double(watchdog_.remainingMs()) / 86400000.0));
    } else if (!nothing) {
        // Bytes left over from the last tick go before the new ones, so they reach the framing in
        // the order they arrived.
        const QByteArray bytes = unread_ + (queued > 0 ? link.read(queued) : QByteArray());
        unread_.clear();
        firstByteRead_ = firstByteRead_ || !bytes.isEmpty();
        // endOfTick gives the framing the chance to finish a reply because the tick is over. It is
        // skipped when feedBytes returns false: the window is gone, or the rest of the bytes was
        // dropped.
        if (feedBytes(bytes) && alive)
            if (const auto reply = framing_.endOfTick())
                completeReply(*reply);
    }
    if (!alive)
        return;
    // Waiting on (for the rest of a reply, for a late answer): a whole interval again.
    if (cycle_.timerStopsAtTick && running_ && pollTimer && !pollTimer->enabled())
        pollTimer->setEnabled(true);
    inTick_ = false;
}

// Feeds the bytes one by one, and handles a reply as soon as it is complete, before the next byte
// is looked at. byteRead can end the tick early; the rest then stays in unread_ and the result is
// still true.
bool InstrumentWindow::feedBytes(const QByteArray& bytes)
{
    QPointer<InstrumentWindow> alive(this);
    const int requests = requestsWritten_;
    for (qsizetype i = 0; i < bytes.size() && alive; ++i) {
        if (const auto reply = framing_.feed(bytes.at(i)))
            completeReply(*reply);
        if (!alive)
            return false;
        // A request went out while one of these bytes was being handled. This counts only in
        // windows whose requests start clean, and there it overrides a stop asked for by byteRead.
        const bool answered = matching_.requestStartsClean && requestsWritten_ != requests;
        if (!byteRead(bytes.at(i)) && !answered) {
            // The rest is read at the next tick.
            unread_ = bytes.mid(i + 1);
            return true;
        }
        if (answered) {
            // Read before the request that went out meanwhile, so none of it answers that.
            unread_.clear();
            return false;
        }
    }
    return alive;
}

void InstrumentWindow::connectionBytesArrived()
{
    // During a tick or a setpoint write the bytes are left unread in the link. The next call that
    // gets through reads whatever is waiting by then.
    if (inTick_ || writingSetpoint_)
        return;
    InstrumentConnection& link = connection();
    const QByteArray bytes = link.read(std::max(link.bytesWaiting(), 0));
    if (bytes.isEmpty())
        return;
    firstByteRead_ = true;
    // In this mode a whole read counts as one reply, so the bytes do not go through the framing
    // one at a time.
    if (framing_.completion() == ReplyCompletion::ReadEvent) {
        completeReply(framing_.takeReadEvent(bytes, framing_.cap()));
        return;
    }
    QPointer<InstrumentWindow> alive(this);
    const int requests = requestsWritten_;
    for (qsizetype i = 0; i < bytes.size() && alive; ++i) {
        if (const auto reply = framing_.feed(bytes.at(i)))
            completeReply(*reply);
        // Read before the request that went out meanwhile, so none of it answers that.
        if (alive && matching_.requestStartsClean && requestsWritten_ != requests)
            return;
    }
}

// Handles one finished reply: parse, hand over, trend, log, next poll. parseReply and the
// hand-over run code that may close the window, so its existence is tested after both.
void InstrumentWindow::completeReply(const QByteArray& bytes)
{
    QPointer<InstrumentWindow> alive(this);
    const int generation = cycleGeneration_;
    const QString reply = replyText(bytes);
    // A reply that does not belong to the step is logged and dropped. awaitingReply_, the step and
    // the watchdog stay as they were, so the right answer can still come and silence still times
    // out.
    if (!replyFitsStep(steps_.step(), reply)) {
        logReply(reply);
        framing_.clear();
        return;
    }
    // Cleared before parseReply, so that a command sent by the parser can set it again.
    awaitingReply_ = false;
    if (watchdogPolicy_.stampedByReplies)
        watchdog_.stamp();
    parseReply(steps_.step(), reply);
    if (!alive)
        return;
    if (handOverEveryReply_)
        handOverReadings();
    if (!alive)
        return;
    trendAfterReply();
    logReply(reply);
    framing_.clear();
    // A handler that restarted the cycle meanwhile (a setpoint written from the
    // hand-over) has sent its own command; sending again would shift the steps.
    if (generation != cycleGeneration_)
        return;
    continueAfterReply();
}

void InstrumentWindow::continueAfterReply()
{
    // In this mode the step moves only now, so while the reply was parsed it was still the step
    // that had been asked.
    if (cycle_.advance == StepAdvance::AtReply)
        steps_.advance();
    SendNextPollCommand();
}

// Does what the policy asks for after silence. The half-built reply is cleared and the wait ended
// before any new command goes out, so old bytes do not mix with the next reply.
void InstrumentWindow::replyTimedOut()
{
    const TimeoutAction action = watchdogPolicy_.action;
    if (action == TimeoutAction::None)
        return;
    if (watchdogPolicy_.silenceMarksRowsMissing) {
        // Rows 1 to readingRows_ get the missing value and keep their units text, and the
        // collectors are called at once, so they do not go on taking the last good reading.
        // storeReading also moves the current row, which ends on the last one. A collector may
        // close the window, hence the test.
        QPointer<InstrumentWindow> alive(this);
        for (int row = 1; row <= readingRows_; ++row)
            storeReading(row, formatGeneral(missingReading), grid ? grid->cells(2, row) : QString());
        handOverReadings();
        if (!alive)
            return;
    }
    if (action != TimeoutAction::MoveOn)
        log_.add(QStringLiteral("Restarted: ") + timeText(Clock::now()));
    framing_.clear();
    awaitingReply_ = false;
    if (watchdogPolicy_.purgeOnTimeout && connection().isOpen())
        connection().purge(true, true);
    switch (action) {
    case TimeoutAction::None:
        return;
    case TimeoutAction::MoveOn:
        steps_.advance();
        SendNextPollCommand();
        return;
    case TimeoutAction::Resend:
        resendLastCommand();
        return;
    case TimeoutAction::Restart:
        restartUnattended([this] { startClicked(); });
        return;
    case TimeoutAction::Own:
        restartUnattended([this] { restartAfterSilence(); });
        return;
    }
}

// Marks a restart as one that nobody clicked for: reportOpenFailure then reports a lasting failure
// once, and runStart may keep a waiting setpoint. The old value is put back rather than false, so
// nested calls keep the mark of the outer one.
void InstrumentWindow::restartUnattended(const std::function<void()>& restart)
{
    const bool outer = restartingByWatchdog_;
    restartingByWatchdog_ = true;
    restart();
    restartingByWatchdog_ = outer;
}

// A window that advances at the send has already left the step that got no answer, so the step is
// set back to the one last sent.
void InstrumentWindow::resendLastCommand()
{
    steps_.reset(lastSentStep_);
    SendNextPollCommand();
}

// ---------------------------------------------------------------- setpoints

std::optional<QString> InstrumentWindow::usableSetpointText()
{
    // Gives the text of the setpoint box, or nothing if it is neither empty nor a plain decimal
    // number. Without a box the text is empty.
    const QString text = setpointEdit ? setpointEdit->text() : QString();
    // Reported once per text: a text the user has since changed may be reported again.
    if (!refusedSetpoint_.isNull() && text != refusedSetpoint_)
        refusedSetpoint_ = QString();
    // Several windows send the text as it stands: a ";" or a pasted line end would put
    // a second command on the line. An empty text is each window's own case.
    if (!text.isEmpty() && !isPlainDecimal(text)) {
        refuseSetpoint(text);
        return std::nullopt;
    }
    return text;
}

// Remembers the refused text, so a cycle that meets it again does not open the dialog each time.
// Inside SendNextPollCommand the dialog is put off until the command is out.
void InstrumentWindow::refuseSetpoint(const QString& text)
{
    if (!refusedSetpoint_.isNull() && text == refusedSetpoint_)
        return;
    // A null string stands for "nothing refused", so a null text is stored as an empty one that is
    // not null.
    refusedSetpoint_ = text.isNull() ? QStringLiteral("") : text;
    refusalToShow_ = true;
    if (!inSend_)
        showSetpointRefusal();
}

void InstrumentWindow::showSetpointRefusal()
{
    // Cleared before the dialog opens: timers run while it is open, and a poll would otherwise
    // show the same refusal again.
    refusalToShow_ = false;
    dialogs().information(currentText(MessageTexts[27]));
}

void InstrumentWindow::Button8Click(QObject* sender)
{
    Q_UNUSED(sender);
    switch (setpointPolicy_.kind) {
    case SetpointPolicy::Kind::SentByCycle:
    case SetpointPolicy::Kind::None:
        return;
    case SetpointPolicy::Kind::Pending:
        // Only marks that a setpoint is to go out with the next poll. The text is read at that
        // moment, so a change made after the click is the one sent, and several clicks give one
        // command.
        setpointPending_ = true;
        return;
    case SetpointPolicy::Kind::Immediate:
        writeSetpointNow();
        return;
    }
}

// Turns the box's text into the command to send, or nothing if the text is refused or the window
// makes no command of it. The remembered refusal is cleared first, so a new attempt with the same
// wrong text is reported again.
std::optional<QByteArray> InstrumentWindow::setpointBytes()
{
    refusedSetpoint_ = QString();
    const std::optional<QString> text = usableSetpointText();
    if (!text)
        return std::nullopt;
    const SetpointCommand command = setpointCommand(*text);
    if (command.refused) {
        refuseSetpoint(*text);
        return std::nullopt;
    }
    if (command.bytes.isEmpty())
        return std::nullopt;
    return command.bytes;
}

void InstrumentWindow::writeSetpoint(const QByteArray& command)
{
    writeCommand(command);
    if (setpointPolicy_.logCommand)
        logCommand(command);
    if (!setpointPolicy_.logText.isEmpty())
        log_.addBeyondLimit(setpointPolicy_.logText);
}

void InstrumentWindow::writePendingSetpoint()
{
    const SetpointPolicy& p = setpointPolicy_;
    // Cleared before the text is judged, so a refused text is not tried again with each poll.
    setpointPending_ = false;
    const std::optional<QByteArray> command = setpointBytes();
    if (!command)
        return;
    if (p.stopTimer && pollTimer)
        pollTimer->setEnabled(false);
    // The wait below may pump messages; this flag keeps pollTick and connectionBytesArrived from
    // reading in the middle of the write.
    writingSetpoint_ = true;
    writeSetpoint(*command);
    if (p.waitAfterMs > 0)
        p.pumpWhileWaiting ? pumpMessagesFor(p.waitAfterMs) : sleepMs(p.waitAfterMs);
    if (p.purgeOutputAfter)
        connection().purge(false, true);
    // Drops what the instrument sent back to the setpoint, so that it is not taken for the answer
    // to the poll that follows.
    if (p.purgeInputAfter)
        connection().purge(true, false);
    writingSetpoint_ = false;
}

// Sends the setpoint at the click instead of with the next poll. Afterwards either the cycle
// starts again at step 0, or polling goes on where it was.
void InstrumentWindow::writeSetpointNow()
{
    // A second Send while the first still waits would interleave two writes.
    if (writingSetpoint_)
        return;
    const SetpointPolicy& p = setpointPolicy_;
    QPointer<InstrumentWindow> alive(this);
    // Judged before the cycle is touched: a text that gives no command, or a window
    // not running, leaves polling as it was.
    const std::optional<QByteArray> command = setpointBytes();
    // setpointBytes may have opened the refusal dialog, and the window can be closed while that is
    // open.
    if (!alive || !command || (p.needsRunning && !running_))
        return;
    writingSetpoint_ = true;
    if (p.stopTimer && pollTimer)
        pollTimer->setEnabled(false);
    if (p.pauseBeforeMs > 0)
        sleepMs(p.pauseBeforeMs);
    if (p.purgeInputBefore && connection().isOpen())
        connection().purge(true, false);
    writeSetpoint(*command);
    if (p.waitAfterMs > 0)
        p.pumpWhileWaiting ? pumpMessagesFor(p.waitAfterMs) : sleepMs(p.waitAfterMs);
    // Pumping messages during the wait may have closed the window as well.
    if (!alive)
        return;
    writingSetpoint_ = false;
    if (p.purgeOutputAfter)
        connection().purge(false, true);
    if (p.purgeInputAfter)
        connection().purge(true, false);
    if (p.restartCycleAfter) {
        // If this was called from a reply's hand-over, the new number tells completeReply that the
        // next poll has already been sent.
        ++cycleGeneration_;
        framing_.clear();
        steps_.reset(0);
        SendNextPollCommand();
    } else if (p.stopTimer && pollTimer && running_) {
        pollTimer->setEnabled(true);
    }
}

// ---------------------------------------------------------------- reading grid and hand-over

bool InstrumentWindow::rowLogged(int row) const
{
    // Any row outside the list counts as not logged, so callers need no range test of their own.
    return row >= 0 && std::size_t(row) < RowLogFlags.size() && RowLogFlags[std::size_t(row)];
}

void InstrumentWindow::setCurrentRow(int row)
{
    // The label's caption is where the current row is kept, and currentRow reads it back. With
    // counting from zero, row 3 is shown as "2".
    if (currentRowLabel)
        currentRowLabel->setCaption(QString::number(gridStyle_.zeroBasedCurrentRow ? row - 1 : row));
}

// Gives 0 when there is no label or it holds no number, such as the initial "Data". Row 0 is the
// heading, so no reading row is marked then.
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
    // Read once, so that the time and date cells describe the same moment even at midnight.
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

void InstrumentWindow::handOverReadings()
{
    MdiFrame* frame = mdiFrame();
    if (!frame)
        return;
    // The frame's children that collect, in the frame's order; the list may change
    // while a collector runs (it can open boxes).
    const QList<Form*> frameChildren = frame->mdiChildren();
    // Held as QPointers because a collector may close another form; such an entry turns null and
    // is skipped. The list is complete and sorted before the first collector runs.
    QList<QPointer<Form>> children;
    for (ReadingCollector* collector : ReadingCollector::all()) {
        auto* form = dynamic_cast<Form*>(collector);
        if (form && frameChildren.contains(form))
            children << form;
    }
    std::sort(children.begin(), children.end(), [&frameChildren](const QPointer<Form>& a, const QPointer<Form>& b) {
        return frameChildren.indexOf(a.data()) < frameChildren.indexOf(b.data());
    });
    for (const QPointer<Form>& child : children) {
        if (!child || child->caption() != DataloggerCaption)
            continue;
        if (auto* collector = dynamic_cast<ReadingCollector*>(child.data()))
            collector->CollectDeviceReadings();
    }
}

bool InstrumentWindow::markerOnRow(int row) const
{
    switch (gridStyle_.marker) {
    case ReadingGridStyle::Marker::CurrentRowLabel:
        return currentRow() == row;
    case ReadingGridStyle::Marker::PolledRow:
        // Steps count from 0 and rows from 1 below the heading, so step 0 marks row 1.
        return steps_.step() + 1 == row;
    case ReadingGridStyle::Marker::AllRows:
        return true;
    case ReadingGridStyle::Marker::None:
        return false;
    }
    return false;
}

// Paints only the cells with a picture. Each is filled first, which removes what the grid drew
// there, so its text has to be drawn again. The tick comes from RowLogFlags and not from the flag
// text in the grid.
void InstrumentWindow::gridDrawCell(int col, int row, const QRect& rect, GridDrawState state,
                                    QPainter& painter)
{
    Q_UNUSED(state);
    if (row < 1)
        return;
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

// The caller has checked that the row is a reading row. A forced row cannot be switched off, and
// its text is simply written again. The list grows if the grid has more rows than there are flags.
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
            for (int c = 1; c < grid->colCount(); ++c)
                grid->setCell(c, r, QString());
        }
        // The whole grid is redrawn because the ticks are painted from the flags, which changes no
        // cell text in their own column.
        grid->invalidate();
    }
    // Shift with a left click leads to the traffic log; notebookMouseDown does the reverse and
    // leads back to the data page.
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
    // The dialogs open at the release of the button, while the log flag is switched at the press.
    // The setpoint has a single cell, row 1 of column 1; units have one in each row below the
    // heading.
    if (gridStyle_.setpointCell && col == 1 && row == 1 && instrumentWindowHost().openSetpointDialog)
        instrumentWindowHost().openSetpointDialog(*this, grid->cells(1, 1));
    else if (gridStyle_.unitsCell && col == 2 && row >= 1 && row < grid->rowCount())
        unitsCellClicked(row);
}

// The two hidden labels carry the choice between the window and the units dialog: the channel it
// was opened for and the unit code. They sit on the interface page, or on the form if there is no
// such page.
void InstrumentWindow::buildUnitsExchange()
{
    QWidget* page = notebook ? notebook->page(names_.interfacePage) : nullptr;
    QWidget* parent = page ? page : static_cast<QWidget*>(this);
    unitLabel = new Label(parent, QStringLiteral("UnitLabel"));
    channelLabel = new Label(parent, QStringLiteral("ChannelLabel"));
    unitLabel->setVisible(false);
    channelLabel->setVisible(false);
}

void InstrumentWindow::unitsCellClicked(int row)
{
    // Set before the dialog opens, so that the choice is tied to this row: row 3 is written as
    // channel 2.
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
    // Clears the last hint first, so moving on to a control without one does not leave the old
    // text standing.
    show(QString());
    if (auto* component = dynamic_cast<ControlBase*>(control))
        show(component->hint());
}

// ---------------------------------------------------------------- trend history and graph

double InstrumentWindow::trendValue(int row) const
{
    return grid ? readingFromCell(grid->cells(1, row)) : missingReading;
}

void InstrumentWindow::addTrendPoint()
{
    std::vector<double> values;
    const int rows = grid ? grid->rowCount() : 0;
    for (int row = 1; row < rows; ++row)
        values.push_back(trendValue(row));
    const double now = Clock::now();
    // Clock::now() counts in days, so taking off the whole days leaves the time of day: a value
    // ending in .75 gives 0.75, which is 18:00. Row r of the grid is value r - 1 of the point.
    trend_.addPoint(values, now - std::floor(now));
    if (graphBox)
        graphBox->invalidate();
}

// Thins the trend to one point for each trendEvery_ replies. With 4, the first three replies only
// count, and the fourth adds a point and starts again from 0. Zero or less switches the trend off.
void InstrumentWindow::trendAfterReply()
{
    if (trendEvery_ <= 0)
        return;
    if (++repliesSinceTrend_ < trendEvery_)
        return;
    repliesSinceTrend_ = 0;
    addTrendPoint();
}

void InstrumentWindow::PaintTrendGraph(QPainter& painter, const QSize& size)
{
    if (trend_.rowCount() == 0)
        return;
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return;
    // The heading row is not traced. Without a grid the trend's own row count is used.
    const int traced = grid ? grid->rowCount() - 1 : trend_.rowCount();
    const QString pattern = decimalsBox ? decimalsBox->text() : labelFormats.first();
    const TrendGraphGeometry g =
        computeTrendGraphGeometry(trend_, traced, graphMin_, graphMax_, pattern, w, h);

    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, w - 1, h - 1);
    QFont font(QStringLiteral("arial"));
    font.setPointSize(7);
    painter.setFont(font);
    // Without a usable scale only the empty white frame is left on the page.
    if (!g.scaled)
        return;

    // What is drawn later lies on top: time lines, axes, labels and ticks cover the traces.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    for (const auto& trace : g.traces)
        for (const QLine& segment : trace)
            painter.drawLine(segment);

    auto textAt = [&painter](const QPoint& topLeft, const QString& text) {
        painter.drawText(QRect(topLeft, QSize(200, 40)), Qt::AlignLeft | Qt::AlignTop, text);
    };
    painter.setBrush(Qt::NoBrush);
    for (const auto& t : g.timeLines) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashDotDotLine));
        painter.drawLine(t.line);
        if (t.labelled) {
            painter.setPen(navy);
            textAt(t.labelTopLeft, t.label);
        }
    }
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    for (const QLine& axis : g.axes)
        painter.drawLine(axis);
    for (const auto& label : g.valueLabels) {
        painter.setPen(navy);
        textAt(label.textTopLeft, label.text);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(label.tick);
    }
    painter.setPen(QPen(navy, 1));
    for (const QLine& tick : g.minorTicks)
        painter.drawLine(tick);
    painter.setPen(QPen(navy, 2));
    for (const QLine& tick : g.majorTicks)
        painter.drawLine(tick);
}

// Takes the limits of the chosen preset and shows them in the Max and Min fields. With
// "Specify..." or no item selected, the limits stay as they are; the fields show them, and
// "Specify..." moves the focus to Max for typing.
void InstrumentWindow::rangePresetChanged()
{
    const int item = rangeBox ? rangeBox->itemIndex() : 0;
    if (item >= 0 && item < int(std::size(rangePresets))) {
        graphMin_ = rangePresets[item].min;
        graphMax_ = rangePresets[item].max;
        if (graphBox)
            graphBox->invalidate();
    }
    if (maxEdit)
        maxEdit->setText(formatGeneral(graphMax_));
    if (minEdit)
        minEdit->setText(formatGeneral(graphMin_));
    if (item == int(std::size(rangePresets)) && maxEdit)
        maxEdit->setFocus();
}

void InstrumentWindow::applyRange()
{
    double newMax = 0;
    double newMin = 0;
    // Both numbers are read into local variables, so one bad field leaves the graph's limits
    // untouched.
    const bool numbers = maxEdit && minEdit && parseNumber(maxEdit->text(), newMax)
                         && parseNumber(minEdit->text(), newMin);
    // Equal limits are refused too, since an axis from 50 to 50 has no height to draw on. On
    // refusal the fields go back to the limits in use before the message is shown.
    if (numbers && newMax > newMin) {
        graphMax_ = newMax;
        graphMin_ = newMin;
        if (graphBox)
            graphBox->invalidate();
        return;
    }
    if (maxEdit)
        maxEdit->setText(formatGeneral(graphMax_));
    if (minEdit)
        minEdit->setText(formatGeneral(graphMin_));
    if (maxEdit)
        maxEdit->setFocus();
    dialogs().information(currentText(MessageTexts[16]));
}

void InstrumentWindow::labelFormatChanged()
{
    // Repainting is enough, because PaintTrendGraph reads the pattern from the box each time it
    // draws.
    if (graphBox)
        graphBox->invalidate();
}

// ---------------------------------------------------------------- balloon tips

std::vector<InstrumentWindow::TipTool> InstrumentWindow::standardTips() const
{
    // The table copies the component pointers as they are at the call, so it has to be made after
    // buildFrame.
    return {
        {grid, QStringLiteral("Displays the most recently acquired data as it is received from the "
                              "instrument, together with a date and time stamp.\r\n\r\nClick 'Set' to "
                              "manually change the set-point")},
        {portPanel, QStringLiteral("Displays the serial (RS232) port to which you have connected the "
                                   "instrument.\r\n\r\nClick to show the 2-way serial communications in "
                                   "operation ")},
        {interfaceButton, QStringLiteral("Click to display the most recently acquired data as it is "
                                         "received from the instrument, together with a date and time "
                                         "stamp, and to manually change the set-point")},
        {removeButton, QStringLiteral("Click to completely remove the instrument from the "
                                      "interface\r\n\r\nNote:\r\n\r\nYou should not do this whilst a "
                                      "test is in progress")},
        {startButton, QStringLiteral("Click to start or re-start the serial communications between the "
                                     "instrument and the computer.")},
        {graphButton, QStringLiteral("Click to view a real-time trend-graph of the data received from "
                                     "the instrument.")},
        {logMemo, QStringLiteral("Live 2-way serial communications as sent to and received from the "
                                 "instrument.")},
        {graphPanel, QStringLiteral("Real-time trend-graph of the data received from the "
                                    "instrument.\r\n\r\nUse the controls above the graph to change the "
                                    "range and decimal places")},
    };
}

void InstrumentWindow::BuildBalloonTips()
{
    // A rebuild replaces the tips, so a second build never doubles them.
    tips_ = std::make_unique<BalloonTipWindow>();
    for (const TipTool& tool : balloonTipTable())
        tips_->addTool(tool.control, tool.text);
}

// Does not flip anything: it brings the tips in line with the program's setting, building them
// when they are to be shown and removing them otherwise. Calling it twice gives the same result,
// and without the host's callback there are no tips.
void InstrumentWindow::toggleBalloonTips()
{
    const auto& tipsShown = instrumentWindowHost().tipsShown;
    if (tipsShown && tipsShown())
        BuildBalloonTips();
    else
        tips_.reset();
}
