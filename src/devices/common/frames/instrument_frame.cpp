/*
 * Builds the child controls of an instrument window from a set of component names, wires their
 * events to the window's handlers, and draws the small pictures. A control whose name is empty is
 * not made, so the code that uses one mostly tests its pointer first. The window's constructor
 * runs buildFrame and then drawPictures, which fills the images the first one made. The bar's
 * layout and the grid's column widths are settled later, from FormCreate, when the window has its
 * final width.
 */
#include "devices/common/frames/instrument_window.h"

#include "devices/common/widgets/instrument_window_style.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/memo.h"
#include "forms/notebook.h"
#include "forms/notebook_page.h"
#include "forms/paint_box.h"
#include "forms/panel.h"
#include "forms/string_grid.h"
#include "forms/timer.h"
#include "platform/number_text.h"
#include "services/window_captions.h"

#include <QPainter>
#include <algorithm>

using namespace instrument_style;

namespace {

// The bar: a row for the port and a row of buttons, and a row more for each that the
// window's width makes wrap.
constexpr int barRowTop = 8;
// A 25 px button leaves 9 px to the row below. The row tops are 8 and 42, and each wrap adds 34.
constexpr int barRowPitch = 34;
// Holds two rows: the buttons of the second run from 42 to 67, which leaves 12 px below them.
constexpr int barHeight = 79;
constexpr int barMargin = 8;
// Also the slack in arrangeBar's row test, where a control up to 5 px above the button row still
// counts as in it.
constexpr int barGap = 5;
constexpr int barWidestGap = 12;

// The graph page's controls: two rows on a panel above the graph.
constexpr int graphControlsMargin = 6;
constexpr int graphControlsTop = 6;
constexpr int graphControlsRowPitch = 27;
constexpr int graphControlsGap = 10;
// Comes to 60: the rows start at 6 and 33, and the tallest control of the second, 23 px, ends at
// 56.
constexpr int graphPanelHeight = graphControlsTop + 2 * graphControlsRowPitch;

// An empty name means the window goes without that control. The null returned here is what the
// tests after each call look for.
template <class T>
T* build(QWidget* parent, const QString& name)
{
    return name.isEmpty() ? nullptr : new T(parent, name);
}

}

void InstrumentWindow::buildFrame()
{
    // A provisional size. FormCreate sets the height and width again where the host supplies them.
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
        // Both pictures can share one place because neither is shown there. FormCreate takes the
        // widths of two grid columns from them.
        for (Image* picture : {markerImage, tickImage}) {
            if (picture) {
                picture->setBounds(4, 4, 17, 16);
                keepHidden(picture);
            }
        }
    }

    bar = build<Panel>(this, names_.bar);
    // Without a bar its controls are put on the window itself. They then keep the places given
    // here, as arrangeBar returns at once.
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
    // The position moves on only for a button that was made, so a missing one leaves no hole in
    // the row. The captions are defaults, which FormCreate may replace from the caption table.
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
    // This button leads to the data page; the interface page is reached by a click on the port
    // panel.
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
        // By now buttonLeft lies past the last button that was made.
        setImage->setBounds(buttonLeft, 8, 33, 17);
        keepHidden(setImage);
    }

    notebook = build<Notebook>(this, names_.notebook);
    // A window without a notebook ends its build here, so it gets no port state label and no poll
    // timer either: both are made further down.
    if (!notebook)
        return;
    notebook->setAlign(Align::Client);
    notebook->onMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        notebookMouseDown(b, s, x, y);
    };
    // Gives null for an empty page name, and the block that would fill the page is skipped with
    // it. The press handler is set on each page as well as on the notebook, so a press on either
    // ends in notebookMouseDown.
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
        // The strip below is worth making only when at least one label will stand on it.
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
        // The max keeps the division defined when there are no diagnostic labels. With four names
        // each label gets a quarter of the designed width less 16.
        const int labelPitch = (designedWidth - 16) / std::max<int>(1, int(names_.diagnosticLabels.size()));
        for (const QString& name : names_.diagnosticLabels) {
            Label* label = new Label(labelParent, name);
            label->setCaption(QStringLiteral("Data"));
            label->setLeft(labelLeft);
            // The strip is 24 px high and the panel 60, so the labels sit higher in the strip.
            label->setTop(labelStrip_ ? 4 : 8);
            labelLeft += labelPitch;
            diagnosticLabels << label;
            // The current row's label may be one of the diagnostic labels. Both pointers then mean
            // the same control, and the block below makes no second one.
            if (name == names_.currentRowLabel)
                currentRowLabel = label;
        }
        if (!currentRowLabel && !names_.currentRowLabel.isEmpty()) {
            currentRowLabel = new Label(labelParent, names_.currentRowLabel);
            currentRowLabel->setCaption(QStringLiteral("Data"));
            currentRowLabel->setLeft(8);
            // In the panel, 32 puts it on a line of its own beneath the diagnostic labels at 8.
            currentRowLabel->setTop(labelStrip_ ? 4 : 32);
        }
        logMemo = build<Memo>(interfacePage, names_.log);
        if (logMemo) {
            logMemo->setAlign(Align::Client);
            logMemo->setColor(cream);
            logMemo->setReadOnly(true);
            // A long entry stays on one line, so one log entry is one visible line.
            logMemo->setWordWrap(false);
        }
    }

    if (NotebookPage* dataPage = page(names_.dataPage)) {
        grid = build<StringGrid>(dataPage, names_.grid);
        if (grid) {
            grid->setAlign(Align::Client);
            // fitGridColumns counts on this layout: the setpoint in column 1, the time in column 3
            // and the date in column 4. It widens these from the default of 60 where the font
            // needs more.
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
        // Without a panel of their own the graph's controls stand directly on the page.
        QWidget* controls = graphPanel ? static_cast<QWidget*>(graphPanel) : graphPage;
        if (graphPanel) {
            graphPanel->setAlign(Align::Top);
            graphPanel->setHeight(graphPanelHeight);
        }
        buildGraphControls(controls);
        graphBox = build<PaintBox>(graphPage, names_.paintBox);
        if (graphBox) {
            graphBox->setAlign(Align::Client);
            // The size is read at each paint, so the graph follows the window when it is resized.
            graphBox->onPaint = [this](QPainter& painter) {
                trend_.ensureRow();
                PaintTrendGraph(painter, graphBox->size());
            };
        }
    }

    if (NotebookPage* controlsPage = page(names_.controlsPage)) {
        // No member keeps this label, since nothing here needs it again.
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
    // The page is chosen by name, so this has to come after the pages have been added.
    if (!names_.dataPage.isEmpty())
        notebook->setActivePage(names_.dataPage);

    if (!names_.portStateLabel.isEmpty()) {
        // The name may belong to a label that already exists, such as one of the diagnostic
        // labels, and that one is then used. Otherwise a new label stands 12 px right of the port
        // panel, which ends at 148.
        portStateLabel = component<Label>(names_.portStateLabel);
        if (!portStateLabel) {
            portStateLabel = new Label(barParent, names_.portStateLabel);
            portStateLabel->setBounds(160, 12, 200, 16);
        }
    }

    pollTimer = names_.pollTimer.isEmpty() ? nullptr : new Timer(this, names_.pollTimer);
    if (pollTimer) {
        // Made stopped, so no poll is sent before a start. After that it is switched through
        // pollTimerEnabled, and pollIntervalMs reports the interval set here.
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
    // The two lambdas share this position by reference and each moves it on, so the order of the
    // calls below is the order on the screen.
    int left = graphControlsMargin;
    int top = graphControlsTop;
    const auto next = [&](QWidget* control, int width) {
        // The test picks out the Apply button, 2 px taller than the boxes. It works only if
        // applyButton has been assigned before the button is placed.
        control->setGeometry(left, top, width, control == applyButton ? 23 : 21);
        left += width + graphControlsGap;
    };
    const auto label = [&](const QString& name, const char* caption) {
        if (Label* l = build<Label>(controls, name)) {
            // The caption has to be set before the width is read below, because the box that
            // follows is placed by that width.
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
        // The own range comes last, so an item's index up to there is also its index in
        // rangePresets. FormCreate relies on this order when it selects item 0.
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

    // Back to the left margin for the second row, whose top is 6 + 27 = 33.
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

// The button goes on the button row, and left need only say where it belongs among the others. If
// it is added before FormCreate runs, arrangeBar sorts it in by that value and sets the final
// place.
Button* InstrumentWindow::addBarButton(const QString& name, const QString& caption, int left, int width,
                                       std::function<void()> click)
{
    auto* button = new Button(bar, name);
    button->setCaption(caption);
    button->setBounds(left, barRowTop + barRowPitch, width, 25);
    button->onClick = std::move(click);
    return button;
}

Button* InstrumentWindow::addHiddenButton(const QString& name, std::function<void()> click)
{
    // Caption and bounds are left unset because the button is kept hidden; its name and its click
    // are all it carries.
    auto* button = new Button(bar, name);
    keepHidden(button);
    button->onClick = std::move(click);
    return button;
}

// The bar's shown controls keep their designed row (the port row or the button row) and
// their order in it, and stand one after the other; a control that would pass the
// window's right edge starts a new row below, and the bar grows to hold it.
void InstrumentWindow::arrangeBar()
{
    if (!bar)
        return;
    // The designed place is copied before anything is moved. The gap to the next control is worked
    // out from the previous one's designed left, which move() has by then overwritten in the
    // control itself.
    struct Item {
        QWidget* control;
        int row;         // designed row
        int rowOffset;   // designed distance from the top of its row
        int x;           // designed left
    };
    std::vector<Item> items;
    for (QObject* child : bar->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // FormCreate calls this before the window is shown, when Qt reports even the controls that
        // will appear as hidden. Only those hidden by an explicit call are left out, which is why
        // the attribute is tested too.
        if (!control || !isNamedComponent(control)
            || (control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        // The border lies at 8 + 34 - 5 = 37. A label at 12 is in row 0 with an offset of 4, and a
        // button at 42 is in row 1 with an offset of 0.
        const int row = control->y() < barRowTop + barRowPitch - barGap ? 0 : 1;
        items.push_back({control, row, control->y() - (barRowTop + row * barRowPitch), control->x()});
    }
    // The sort is stable, so controls with the same row and left stay in the order of the bar's
    // children.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.row != b.row ? a.row < b.row : a.x < b.x; });

    // QRect::right() is the last pixel inside the rectangle, hence the 1. A bar 400 px wide gives
    // 399 + 1 - 8 = 392.
    const int right = bar->contentsRect().right() + 1 - barMargin;
    // Counted over both rows: a wrap in the port row pushes the whole button row down as well.
    int wraps = 0;
    int left = barMargin;
    const Item* previous = nullptr;
    for (const Item& item : items) {
        const int width = item.control->width();
        if (!previous || previous->row != item.row) {
            left = barMargin;
        } else {
            // The designed gap is kept between 5 and 12 px. The port panel ends at 148 and the
            // state label starts at 160, so their 12 stays; a gap of 40 shrinks to 12, and an
            // overlap becomes 5.
            left += std::clamp(item.x - (previous->x + previous->control->width()), barGap, barWidestGap);
            // Only a control with another before it in its row can wrap. One wider than the bar
            // therefore stays at the margin instead of leaving an empty row above it.
            if (left + width > right) {
                ++wraps;
                left = barMargin;
            }
        }
        // A button wrapped once lands at 8 + (1 + 1) * 34 = 76.
        item.control->move(left, barRowTop + (item.row + wraps) * barRowPitch + item.rowOffset);
        left += width;
        previous = &item;
    }
    // Worked out from the base height, not added to the present one: one wrap gives 79 + 34 = 113,
    // none gives 79 again.
    bar->setHeight(barHeight + wraps * barRowPitch);
}

// A column is widened, never narrowed, to what it shows in this locale and font: the
// time and the date of a reading, and a setpoint clear of the "Set" picture.
void InstrumentWindow::fitGridColumns()
{
    // The grid is used without a test here, so the caller has to make sure there is one, as
    // FormCreate does.
    const double sample = widestDateTimeSample();
    grid->fitColumn(3, {timeText(sample)});
    grid->fitColumn(4, {dateText(sample)});
    if (gridStyle_.setpointCell)
        grid->fitColumn(1, {QStringLiteral("-1000.00")}, setPictureRoom);
}

// The pixmaps are as large as the bounds buildFrame gave the images: 17 by 16 for the marker and
// the tick, 33 by 17 for "Set".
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
        // The painter has to let go of the pixmap before the image is given it.
        p.end();
        markerImage->setPicture(marker);
    }
    if (tickImage)
        tickImage->setPicture(instrument_style::logTickPicture());
    if (setImage) {
        QPixmap set(33, 17);
        set.fill(QColor(0xE0, 0xE0, 0xE0));
        QPainter p(&set);
        p.setPen(Qt::darkGray);
        // An outline drawn with a one-pixel pen reaches one pixel beyond the size given, so 32 by
        // 16 fills the 33 by 17 picture exactly.
        p.drawRect(0, 0, 32, 16);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Tahoma"), 7));
        p.drawText(QRect(0, 0, 33, 17), Qt::AlignCenter, QStringLiteral("Set"));
        p.end();
        setImage->setPicture(set);
    }
}

// Drawn apart from the window's images, so that the same tick can be had without a window.
QPixmap instrument_style::logTickPicture()
{
    QPixmap tick(17, 16);
    tick.fill(Qt::white);
    QPainter p(&tick);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0x80, 0), 2.5));
    p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(7, 12), QPoint(14, 3)}));
    // The painter would otherwise still be active on the pixmap while it is being returned.
    p.end();
    return tick;
}
