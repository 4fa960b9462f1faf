/*
 * Builds the datalogger window in code and then fills it with its starting state. The constructor
 * first creates the controls page by page, then FormCreate writes headings, defaults and stored
 * settings into them, so a control has to exist before that second stage touches it. After that
 * the code is driven by callbacks: grids and tabs ask the draw handlers for their cells, and
 * buttons and sliders call their handlers. The handlers share SetpointChannel and
 * ReferenceChannel, which are grid row numbers with 0 for none, and the records of the run shown
 * on the Run Data tab. Display formats make a round trip through a small text file and the boxes
 * that edit them.
 */
#include "logger/datalogger_window.h"

#include "app/main_form.h"
#include "devices/common/widgets/balloon_tip_window.h"
#include "forms/forms.h"
#include "logger/datalogger_page_parts.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "platform/shell.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>

// Zero only until FormCreate runs, which replaces it with the parking temperature read back from
// Edit1.
double CurrentSetpoint = 0;

namespace {


const QStringList& graphDecimalPatterns()
{
    static const QStringList patterns{"0.0", "0.00", "0.000", "0.0000", "0.00000"};
    return patterns;
}

// This list has two uses: it fills ComboBox5 and ComboBox6, and LoadDisplayFormats accepts a line
// of the formats file only if it is found here. Taking a pattern out therefore also makes a file
// that names it fall back to the default.
const QStringList& defaultDecimalPatterns()
{
    static const QStringList patterns{"0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"};
    return patterns;
}

const QStringList& deviceTypes()
{
    static const QStringList types{"Type B", "Type C", "Type D", "Type E", "Type J", "Type K",
                                   "Type N", "Type R", "Type S", "Type T", "Pt100", "Thermistor"};
    return types;
}

// The position in this list is what a test setup file stores as its interval, so inserting or
// reordering entries changes the meaning of files already saved. New entries belong at the end.
QStringList loggingIntervals()
{
    QStringList items{"Immediate", "15 seconds", "30 seconds", "1 minute"};
    // Twelve steps of five minutes follow the four fixed entries: index 4 gives 5 * (4 - 3) = 5
    // minutes and index 15 gives 5 * (15 - 3) = 60 minutes.
    for (int index = 4; index <= 15; ++index)
        items << QString::number(5 * (index - 3)) + QStringLiteral(" minutes");
    return items;
}

// The pointer is taken by reference so that the window's own member is set. The strip docks at the
// left edge, 41 pixels wide, which is why the fixed positions on the setup pages start at 50 or
// further right.
void makeStrip(PaintBox*& box, QWidget* page, const QString& name)
{
    box = new PaintBox(page, name);
    box->setAlign(Align::Left);
    box->setWidth(41);
}

Panel* makeHeading(QWidget* parent, const QString& name, const QString& caption)
{
    auto* heading = new Panel(parent, name);
    heading->setCaption(caption);
    heading->setAlign(Align::Top);
    heading->setHeight(22);
    return heading;
}

QPixmap drawnPicture(int width, int height, const std::function<void(QPainter&)>& drawing)
{
    QPixmap picture(width, height);
    // A new QPixmap has undefined contents, so it is cleared before drawing. Clearing to
    // transparent rather than white lets the colour of the cell or tab show around the shape.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing(painter);
    return picture;
}

// The image is never meant to be seen as a control. It keeps a picture that the draw handlers
// fetch with picture() and paint into cells and tabs, and its size also sets some column widths.
Image* hiddenImage(QWidget* parent, const QString& name, const QPixmap& picture)
{
    auto* image = new Image(parent, name);
    image->setPicture(picture);
    image->setBounds(0, 0, picture.width(), picture.height());
    keepHidden(image);
    return image;
}

// The frame's component of that name, when there is a frame that has one.
template <class T>
T* frameComponent(const QString& name)
{
    MdiFrame* frame = mdiFrame();
    return frame ? frame->component<T>(name) : nullptr;
}

// Shared by the four grids that paint their own headings. It does no checking of its own: each
// caller passes only row 0 and columns from 1 up. The text is set one pixel in from the top left
// corner.
void fillHeaderCell(StringGrid* grid, int col, int row, const QRect& rect, QPainter& painter)
{
    painter.fillRect(rect, PanelColour);
    painter.setPen(Qt::black);
    painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, grid->cells(col, row));
}

} // namespace

TDataloggerWindow::TDataloggerWindow()
    : Form(QStringLiteral("TDataloggerWindow"))
{
    setCaption(DataloggerCaption);
    setBorderless(true);
    setBounds(0, 0, 1000, 700);
    // The order matters: FormCreate writes through the control pointers without testing them, and
    // they are set in buildWindow.
    buildWindow();
    FormCreate();
}

// Defined in this file, where the header of BalloonTipWindow is included, so the tip window held
// by tips_ is a complete type when it is destroyed.
TDataloggerWindow::~TDataloggerWindow() = default;

void TDataloggerWindow::buildPictures()
{
    Image1 = hiddenImage(this, QStringLiteral("Image1"), drawnPicture(24, 16, [](QPainter& p) {
        p.setBrush(QColor(0, 128, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(6, 3), QPoint(18, 8), QPoint(6, 13)}));
    }));
    Image2 = hiddenImage(this, QStringLiteral("Image2"), drawnPicture(16, 16, [](QPainter& p) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(7, 12), QPoint(13, 4)}));
    }));
    // The square is 24 by 20 and starts at 2, 2 in a 28 by 24 picture, which leaves a margin of
    // two pixels on each side for the outline.
    const auto square = [](QColor colour) {
        return drawnPicture(28, 24, [colour](QPainter& p) {
            p.setBrush(colour);
            p.setPen(Qt::darkGray);
            p.drawRoundedRect(2, 2, 24, 20, 3, 3);
        });
    };
    Image4 = hiddenImage(this, QStringLiteral("Image4"), square(QColor(80, 140, 220)));
    Image5 = hiddenImage(this, QStringLiteral("Image5"), square(QColor(90, 170, 90)));
    Image6 = hiddenImage(this, QStringLiteral("Image6"), square(QColor(220, 120, 60)));
    Image7 = hiddenImage(this, QStringLiteral("Image7"), square(QColor(160, 100, 190)));
    Image8 = hiddenImage(this, QStringLiteral("Image8"), square(QColor(200, 180, 60)));
    Image10 = hiddenImage(this, QStringLiteral("Image10"), drawnPicture(16, 16, [](QPainter& p) {
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(4, 6), QPoint(12, 6), QPoint(8, 11)}));
    }));
    Image11 = hiddenImage(this, QStringLiteral("Image11"), drawnPicture(16, 16, [](QPainter& p) {
        p.setPen(Qt::black);
        p.drawRect(2, 3, 11, 9);
        p.drawPoint(6, 10);
    }));
}

void TDataloggerWindow::buildWindow()
{
    // Pictures come first because the column widths of DataGrid, set further down, are read from
    // Image1.
    buildPictures();

    Panel16 = new Panel(this, QStringLiteral("Panel16"));
    Panel16->setAlign(Align::Client);
    Panel16->setBevelOuter(BevelKind::None);

    buildStatusPanel();

    PageControl1 = new PageControl(Panel16, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    PageControl1->setTabHeight(32);
    PageControl1->setTabWidth(200);
    TabSheet1 = new TabSheet(PageControl1, QStringLiteral("TabSheet1"));
    TabSheet2 = new TabSheet(PageControl1, QStringLiteral("TabSheet2"));
    TabSheet3 = new TabSheet(PageControl1, QStringLiteral("TabSheet3"));
    TabSheet4 = new TabSheet(PageControl1, QStringLiteral("TabSheet4"));
    TabSheet8 = new TabSheet(PageControl1, QStringLiteral("TabSheet8"));
    // The five top sheets get no caption when they are created. Their text and picture are both
    // supplied at paint time by PageControl1DrawTab, which goes by the tab index, so the order in
    // which the sheets are created above is part of the contract.
    PageControl1->onDrawTab = [this](int index, const QRect& rect, bool active, QPainter& painter) {
        PageControl1DrawTab(index, rect, active, painter);
    };

    makeStrip(PaintBox2, TabSheet1, QStringLiteral("PaintBox2"));
    DataGrid = new StringGrid(TabSheet1, QStringLiteral("DataGrid"));
    DataGrid->setAlign(Align::Client);
    DataGrid->setColCount(9);
    DataGrid->setHint(QStringLiteral("Datalogger Tabular Display"));
    DataGrid->setColWidth(0, 260);
    for (int col = 1; col <= 4; ++col)
        DataGrid->setColWidth(col, 100);
    // Column 5 is exactly as wide as the arrow picture, 24 pixels, while the two tick columns get
    // 24 + 10 = 34 pixels.
    DataGrid->setColWidth(5, Image1->picture().width());
    DataGrid->setColWidth(6, Image1->picture().width() + 10);
    DataGrid->setColWidth(7, Image1->picture().width() + 10);
    DataGrid->setColWidth(8, 100);
    DataGrid->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
        DataGridDrawCell(c, r, rect, s, p);
    };
    DataGrid->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        DataGridMouseUp(b, m, x, y);
    };
    DataGrid->onMouseMove = [this](Qt::KeyboardModifiers, int, int) { PaintBox1MouseMove(DataGrid); };
    DataGrid->onRead = [this] { collectIfDue(); };

    buildLastDataLoggedPage();
    buildTrendGraphPage();
    buildTestSetupPage();
    buildUnitsUnderTestPage();

    // The lambda copies the pointer, so the strips must already exist here; this loop has to stay
    // after the page builders that create them. PaintBox1 is left out because it draws the trend
    // graph through a handler of its own.
    for (PaintBox* strip : {PaintBox2, PaintBox3, PaintBox4, PaintBox5, PaintBox6, PaintBox7, PaintBox8,
                            PaintBox9, PaintBox10}) {
        strip->onPaint = [this, strip](QPainter& painter) { PaintBox2Paint(strip, painter); };
    }

    // Asks for a decimal pattern in a modal box. The box lives on the stack and owns its controls,
    // so they go with it on return. An empty optional means the user cancelled or closed the box,
    // which the caller can tell apart from a chosen pattern.
    decimalsChooser = [this](const QString& text, const QStringList& patterns, const QString& current)
        -> std::optional<QString> {
        QDialog box(this);
        box.setWindowTitle(QGuiApplication::applicationDisplayName());
        // A quarter of the window's width, but no less than 160: a client width of 1000 gives 250,
        // and anything below 640 gives the minimum.
        box.setFixedSize(std::max(160, clientWidth() / 4), 200);
        auto* prompt = new QLabel(text, &box);
        prompt->setGeometry(10, 10, box.width() - 20, 50);
        auto* choice = new QComboBox(&box);
        choice->addItems(patterns);
        // The box is not editable, so this selects a matching entry. A current format that is not
        // in the list leaves the first pattern selected.
        choice->setCurrentText(current);
        choice->setGeometry(10, 65, 120, 22);
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        ok->setGeometry(20, 120, 75, 25);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &box);
        // QRect::right() is left + width - 1, here 20 + 75 - 1 = 94, so Cancel starts at 104.
        cancel->setGeometry(ok->geometry().right() + 10, 120, 75, 25);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
        if (box.exec() != QDialog::Accepted)
            return std::nullopt;
        return choice->currentText();
    };
    colourChooser = [this](const QColor& current) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, this);
        // QColorDialog reports a cancelled dialog as an invalid colour; it is turned into an empty
        // optional so that it can't be taken for a choice.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
}

void TDataloggerWindow::buildStatusPanel()
{
    Panel13 = new Panel(Panel16, QStringLiteral("Panel13"));
    Panel13->setAlign(Align::Bottom);
    Panel13->setHeight(30);
    // The panels are 24 high and start at 3, which centres them in the 30 pixel bar. Their places
    // follow from one another with a gap of 4: 4 + 220 + 4 = 228, then 228 + 220 + 4 = 452.
    const auto statusPanel = [this](const QString& name, const QString& caption, int left, int width) {
        auto* panel = new Panel(Panel13, name);
        panel->setCaption(caption);
        panel->setBounds(left, 3, width, 24);
        panel->setFontColor(Qt::white);
        return panel;
    };
    Panel14 = statusPanel(QStringLiteral("Panel14"), QStringLiteral("Setpoint"), 4, 220);
    Panel15 = statusPanel(QStringLiteral("Panel15"), QStringLiteral("Reference"), 228, 220);
    Panel17 = statusPanel(QStringLiteral("Panel17"), QStringLiteral("Point"), 452, 150);
    Label* uncStandard = makeLabel(Panel13, QStringLiteral("UncStandardCaption"), QStringLiteral("Unc Standard:"), 612, 8);
    // The caption's width depends on the font, so the value is placed from the measured width
    // rather than at a fixed position.
    Label29 = makeLabel(Panel13, QStringLiteral("Label29"), QString(), uncStandard->x() + uncStandard->width() + 6, 8);
    Label85 = makeLabel(Panel13, QStringLiteral("Label85"), QStringLiteral("-1"), 780, 8);
    Label86 = makeLabel(Panel13, QStringLiteral("Label86"), QString(), 860, 8);
    Label30 = makeLabel(Panel13, QStringLiteral("Label30"), QString(), 0, 0);
    keepHidden(Label30);
    Label79 = makeLabel(Panel13, QStringLiteral("Label79"), QString(), 0, 0);
    keepHidden(Label79);
    Label80 = makeLabel(Panel13, QStringLiteral("Label80"), QString(), 0, 0);
    keepHidden(Label80);
    // Hidden: it holds a value for the run loop, not for the eye.
    Edit37 = makeEdit(Panel13, QStringLiteral("Edit37"), 4000, 4);
    keepHidden(Edit37);
    Edit37->onChange = [this] { Edit37Change(); };
    BitBtn1 = new Button(Panel13, QStringLiteral("BitBtn1"));
    keepHidden(BitBtn1);
    BitBtn1->onClick = [this] { BitBtn1Click(BitBtn1); };
}

// Lays the caption and value pairs out like words in a text, left to right and on to a new row
// when one does not fit, then makes Panel4 as high as the rows need. It reads statusPairs_ and
// statusValueRoom_, so both must be filled before the first call.
void TDataloggerWindow::layStatusPairs()
{
    constexpr int margin = 6;
    constexpr int rowHeight = 20;
    constexpr int captionGap = 4;
    constexpr int pairGap = 14;
    const int width = Panel4->width();
    int left = margin;
    int top = margin;
    for (const auto& [title, value] : statusPairs_) {
        // Each value stands right after its caption, with room for the widest text it shows
        // (the logger's state, a time, a number, why an error is not shown), so neither runs
        // into the next caption.
        const int pairWidth = title->width() + captionGap + statusValueRoom_;
        // With a width of 800 and pairs of 180, pairs start at 6, 200, 394 and 588; a fifth at 782
        // would end at 962, beyond 794, so it goes to the next row. The test on the left margin
        // keeps a pair wider than the panel on the row it begins, since a new row would give it no
        // more room.
        if (left > margin && left + pairWidth > width - margin) {
            left = margin;
            top += rowHeight;
        }
        title->setLeft(left);
        title->setTop(top);
        value->setLeft(left + title->width() + captionGap);
        value->setTop(top);
        left += pairWidth + pairGap;
    }
    // One row gives 6 + 20 = 26, the height the panel is created with, and two rows give 46.
    const int height = top + rowHeight;
    // This runs from the panel's own resize callback, so setting the height may call it again.
    // Setting it only when it differs lets the second pass, which finds the same width and height,
    // end there.
    if (Panel4->height() != height)
        Panel4->setHeight(height);
}

void TDataloggerWindow::buildLastDataLoggedPage()
{
    makeStrip(PaintBox3, TabSheet2, QStringLiteral("PaintBox3"));
    auto* body = new Panel(TabSheet2, QStringLiteral("Panel5"));
    body->setAlign(Align::Client);
    body->setBevelOuter(BevelKind::None);

    Panel4 = new Panel(body, QStringLiteral("Panel4"));
    Panel4->setAlign(Align::Bottom);
    Panel4->setHeight(26);
    Panel4->setColor(Qt::black);
    // The order of this list decides which label each member gets: the values are collected in the
    // same order and handed out by position below. A pair added in the middle shifts the numbers
    // after it.
    const QList<std::pair<QString, QString>> pairs{
        {"Next Scan Due:", "Label5"}, {"Time Now:", "Label7"},   {"Last Scan:", "Label10"},
        {"Spread Error:", "Label34"}, {"Offset Error:", "Label36"}, {"Spread Tol", "Label38"},
        {"Offset Tol:", "Label40"}};
    const QFontMetrics metrics(Panel4->font());
    // Measures the texts a value may have to show, in the panel's font, and keeps the widest. Text
    // longer than these could run into the next caption, so a new status message belongs in this
    // list. It must come before the first layStatusPairs call.
    for (const QString& widest : {QStringLiteral("Logger Paused"), dynamicCaption(13), dynamicCaption(14),
                                  QStringLiteral("Next Scan Due:"), QStringLiteral("00:00:00 AM"),
                                  QStringLiteral("-000.0000"), noReferenceReading(), firstScanAt(0), noTest()})
        statusValueRoom_ = std::max(statusValueRoom_, metrics.horizontalAdvance(widest));
    QList<Label*> values;
    int n = 0;
    for (const auto& [caption, name] : pairs) {
        auto* title = makeLabel(Panel4, QStringLiteral("StatusCaption%1").arg(++n), caption, 0, 0);
        title->setFontColor(Qt::white);
        auto* value = makeLabel(Panel4, name, QStringLiteral("Logger Off"), 0, 0);
        value->setFontColor(QColor(255, 255, 128));
        values << value;
        statusPairs_.emplace_back(title, value);
    }
    // Seven pairs do not fit one row of the window on a 1024-pixel screen: there they go on
    // in a second row rather than run off its right edge.
    Panel4->onResize = [this] { layStatusPairs(); };
    layStatusPairs();
    Label5 = values[0];
    Label7 = values[1];
    Label10 = values[2];
    Label34 = values[3];
    Label36 = values[4];
    Label38 = values[5];
    Label40 = values[6];
    Label7->setCaption(QStringLiteral("Next Scan Due:"));

    PageControl2 = new PageControl(body, QStringLiteral("PageControl2"));
    PageControl2->setAlign(Align::Client);
    TabSheet5 = new TabSheet(PageControl2, QStringLiteral("TabSheet5"));
    TabSheet5->setCaption(QStringLiteral("Last Scan"));
    TabSheet6 = new TabSheet(PageControl2, QStringLiteral("TabSheet6"));
    TabSheet6->setCaption(QStringLiteral("Run Data"));
    TabSheet7 = new TabSheet(PageControl2, QStringLiteral("TabSheet7"));
    TabSheet7->setCaption(QStringLiteral("Data Files"));

    InterfaceGrid = new StringGrid(TabSheet5, QStringLiteral("InterfaceGrid"));
    InterfaceGrid->setAlign(Align::Client);
    InterfaceGrid->setColCount(6);
    InterfaceGrid->setRowCount(2);
    InterfaceGrid->setColWidth(0, 260);
    InterfaceGrid->setHint(QStringLiteral("Datalogger Tabular Display"));
    InterfaceGrid->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
        InterfaceGridDrawCell(c, r, rect, s, p);
    };
    InterfaceGrid->onMouseMove = [this](Qt::KeyboardModifiers, int, int) { PaintBox1MouseMove(InterfaceGrid); };

    // A page control used only for its row of tabs: its sheets stay empty and it is 28 pixels
    // high. The grid above it is shared by the channels, and changing the tab just repaints that
    // grid from another record.
    TabControl1 = new PageControl(TabSheet6, QStringLiteral("TabControl1"));
    TabControl1->setAlign(Align::Bottom);
    TabControl1->setHeight(28);
    TabControl1->onChange = [this] { TabControl1Change(); };
    InfoGrid = new StringGrid(TabSheet6, QStringLiteral("InfoGrid"));
    InfoGrid->setAlign(Align::Client);
    InfoGrid->setColCount(9);
    // One heading row and twenty rows of history. The cell texts are not stored in the grid;
    // InfoGridDrawCell takes them from the active channel's record.
    InfoGrid->setRowCount(21);
    InfoGrid->setColWidth(0, 90);
    InfoGrid->setColWidth(1, 200);
    InfoGrid->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
        InfoGridDrawCell(c, r, rect, s, p);
    };

    Memo1 = new Memo(TabSheet7, QStringLiteral("Memo1"));
    Memo1->setAlign(Align::Client);
    Memo1->setReadOnly(true);
    makeStrip(PaintBox10, TabSheet7, QStringLiteral("PaintBox10"));
}

void TDataloggerWindow::buildTrendGraphPage()
{
    makeStrip(PaintBox4, TabSheet3, QStringLiteral("PaintBox4"));

    auto* side = new Panel(TabSheet3, QStringLiteral("Panel6"));
    side->setAlign(Align::Right);
    side->setWidth(180);
    side->setBevelOuter(BevelKind::None);
    Panel11 = makeHeading(side, QStringLiteral("Panel11"), QStringLiteral("Trace Settings"));
    Panel10 = new Panel(side, QStringLiteral("Panel10"));
    Panel10->setAlign(Align::Top);
    Panel10->setHeight(190);
    makeLabel(Panel10, QStringLiteral("PenWidthCaption"), QStringLiteral("Pen Width"), 8, 10);
    // The list is empty here and gets its pen widths in FormCreate, whereas the decimals box below
    // is filled at once.
    ComboBox2 = makeChoiceBox(Panel10, QStringLiteral("ComboBox2"), {}, 90, 6, 70);
    ComboBox2->onChange = [this] { ComboBox2Change(); };
    makeLabel(Panel10, QStringLiteral("DecimalsCaption"), QStringLiteral("Decimals"), 8, 40);
    ComboBox4 = makeChoiceBox(Panel10, QStringLiteral("ComboBox4"), graphDecimalPatterns(), 90, 36, 70);
    ComboBox4->onChange = [this] { ComboBox4Change(); };
    makeLabel(Panel10, QStringLiteral("YMinCaption"), QStringLiteral("Y - Axis Min"), 8, 70);
    Edit4 = makeEdit(Panel10, QStringLiteral("Edit4"), 90, 66, 70);
    Edit4->setText(QStringLiteral("0"));
    makeLabel(Panel10, QStringLiteral("YMaxCaption"), QStringLiteral("Y - Axis Max"), 8, 100);
    Edit5 = makeEdit(Panel10, QStringLiteral("Edit5"), 90, 96, 70);
    Edit5->setText(QStringLiteral("100"));
    Button3 = new Button(Panel10, QStringLiteral("Button3"));
    Button3->setCaption(QStringLiteral("Apply"));
    Button3->setBounds(90, 130, 70, 25);
    Button3->onClick = [this] { Button3Click(Button3); };

    Panel12 = makeHeading(side, QStringLiteral("Panel12"), QStringLiteral("Trace Colours"));
    ColourGrid = new StringGrid(side, QStringLiteral("ColourGrid"));
    ColourGrid->setAlign(Align::Client);
    ColourGrid->setColCount(2);
    ColourGrid->setFixedRows(0);
    ColourGrid->setFixedCols(0);
    ColourGrid->setRowCount(0);
    ColourGrid->setDefaultRowHeight(18);
    ColourGrid->setColWidth(0, 140);
    ColourGrid->setColWidth(1, 13);
    ColourGrid->setDefaultDrawing(false);
    ColourGrid->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
        ColourGridDrawCell(c, r, rect, s, p);
    };
    ColourGrid->onSelectCell = [this](int c, int r, bool& canSelect) { ColourGridSelectCell(c, r, canSelect); };
    ColourGrid->onDblClick = [this] { ColourGridDblClick(); };

    // The graph's paint box fills this panel completely. The panel is what AttachDataloggerTips
    // hangs the graph's balloon tip on, while the hint for the frame's status panel comes from
    // PaintBox1 itself.
    Panel9 = new Panel(TabSheet3, QStringLiteral("Panel9"));
    Panel9->setAlign(Align::Client);
    Panel9->setBevelOuter(BevelKind::None);
    PaintBox1 = new PaintBox(Panel9, QStringLiteral("PaintBox1"));
    PaintBox1->setAlign(Align::Client);
    PaintBox1->setHint(QStringLiteral("Datalogger Trend Graph"));
    PaintBox1->onPaint = [this](QPainter& painter) { PaintDataloggerGraph(painter); };
    PaintBox1->onMouseMove = [this](Qt::KeyboardModifiers, int, int) { PaintBox1MouseMove(PaintBox1); };
}

void TDataloggerWindow::buildTestSetupPage()
{
    makeStrip(PaintBox5, TabSheet4, QStringLiteral("PaintBox5"));
    PageControl3 = new PageControl(TabSheet4, QStringLiteral("PageControl3"));
    PageControl3->setAlign(Align::Client);
    TabSheet9 = new TabSheet(PageControl3, QStringLiteral("TabSheet9"));
    TabSheet9->setCaption(QStringLiteral("Test Parameters"));
    TabSheet10 = new TabSheet(PageControl3, QStringLiteral("TabSheet10"));
    TabSheet10->setCaption(QStringLiteral("Reference Standard"));
    TabSheet11 = new TabSheet(PageControl3, QStringLiteral("TabSheet11"));
    TabSheet11->setCaption(QStringLiteral("Default Decimal Places"));
    TabSheet12 = new TabSheet(PageControl3, QStringLiteral("TabSheet12"));
    TabSheet12->setCaption(QStringLiteral("Infrared Calibration Data"));
    makeStrip(PaintBox6, TabSheet9, QStringLiteral("PaintBox6"));
    makeStrip(PaintBox7, TabSheet10, QStringLiteral("PaintBox7"));
    makeStrip(PaintBox8, TabSheet11, QStringLiteral("PaintBox8"));
    makeStrip(PaintBox9, TabSheet12, QStringLiteral("PaintBox9"));

    buildTestParametersPage(TabSheet9);
    buildReferenceStandardPage(TabSheet10);
    buildDecimalPlacesPage(TabSheet11);
    buildInfraredPage(TabSheet12);
}

void TDataloggerWindow::buildTestParametersPage(TabSheet* page)
{
    Panel8 = new Panel(page, QStringLiteral("Panel8"));
    Panel8->setBounds(50, 8, 300, 40);
    // Start, Stop and Pause are built alike and put into one group, so they differ only in name,
    // caption, hint and position.
    const auto runButton = [this](const QString& name, const QString& caption, const QString& hint, int left) {
        auto* button = new ToolButton(Panel8, name);
        button->setCaption(caption);
        button->setHint(hint);
        button->setShowHint(true);
        button->setGroupIndex(1);
        button->setAllowAllUp(true);
        button->setBounds(left, 6, 52, 28);
        return button;
    };
    SpeedButton2 = runButton(QStringLiteral("SpeedButton2"), QStringLiteral("Start"), QStringLiteral("Start"), 6);
    SpeedButton1 = runButton(QStringLiteral("SpeedButton1"), QStringLiteral("Stop"), QStringLiteral("Stop"), 60);
    SpeedButton3 = runButton(QStringLiteral("SpeedButton3"), QStringLiteral("Pause"), QStringLiteral("Pause"), 114);
    // Stop is shown as pressed from the start. It is set before the click handlers are attached,
    // so this can't run SpeedButton1Click while the window is still being built.
    SpeedButton1->setDown(true);
    SpeedButton1->onClick = [this] { SpeedButton1Click(SpeedButton1); };
    SpeedButton2->onClick = [this] { SpeedButton2Click(SpeedButton2); };
    SpeedButton3->onClick = [this] { SpeedButton3Click(SpeedButton3); };
    BitBtn2 = new Button(Panel8, QStringLiteral("BitBtn2"));
    BitBtn2->setCaption(QStringLiteral("<<"));
    BitBtn2->setHint(QStringLiteral("Back one set-point"));
    BitBtn2->setShowHint(true);
    BitBtn2->setBounds(180, 6, 50, 28);
    BitBtn2->onClick = [this] { BitBtn2Click(BitBtn2); };
    BitBtn3 = new Button(Panel8, QStringLiteral("BitBtn3"));
    BitBtn3->setCaption(QStringLiteral(">>"));
    BitBtn3->setHint(QStringLiteral("Forward one set-point"));
    BitBtn3->setShowHint(true);
    BitBtn3->setBounds(236, 6, 50, 28);
    BitBtn3->onClick = [this] { BitBtn3Click(BitBtn3); };

    GroupBox1 = makeGroup(page, QStringLiteral("GroupBox1"), QStringLiteral("Number of Test Points"), 50, 56, 300, 420);
    // TrackBar3Change writes to Label15 and StringGrid4, which are both created after the slider.
    // The range is therefore set before the handler is attached, and nothing may move the slider
    // until the grid exists.
    TrackBar3 = new TrackBar(GroupBox1, QStringLiteral("TrackBar3"));
    TrackBar3->setMin(2);
    TrackBar3->setMax(30);
    TrackBar3->setBounds(10, 22, 230, 28);
    TrackBar3->onChange = [this] { TrackBar3Change(); };
    Label15 = makeLabel(GroupBox1, QStringLiteral("Label15"), QString(), 250, 28);
    StringGrid4 = new StringGrid(GroupBox1, QStringLiteral("StringGrid4"));
    StringGrid4->setColCount(2);
    StringGrid4->setDefaultRowHeight(18);
    StringGrid4->setColWidth(0, 120);
    StringGrid4->setColWidth(1, 120);
    StringGrid4->setEditing(true);
    StringGrid4->setBounds(10, 84, 280, 326);

    GroupBox2 = makeGroup(page, QStringLiteral("GroupBox2"), QStringLiteral("Spread Tolerance"), 360, 56, 200, 56);
    makeLabel(GroupBox2, QStringLiteral("SpreadSign"), QStringLiteral("\u00B1"), 10, 26);
    Edit2 = makeEdit(GroupBox2, QStringLiteral("Edit2"), 24, 22);
    GroupBox3 = makeGroup(page, QStringLiteral("GroupBox3"), QStringLiteral("Offset Limit"), 360, 118, 200, 56);
    makeLabel(GroupBox3, QStringLiteral("OffsetSign"), QStringLiteral("\u00B1"), 10, 26);
    Edit3 = makeEdit(GroupBox3, QStringLiteral("Edit3"), 24, 22);

    GroupBox4 = makeGroup(page, QStringLiteral("GroupBox4"), QStringLiteral("Stability of Refererence Temperature"),
                          360, 180, 300, 80);
    makeLabel(GroupBox4, QStringLiteral("UseLastCaption"), QStringLiteral("Use last"), 10, 24);
    Label22 = makeLabel(GroupBox4, QStringLiteral("Label22"), QString(), 70, 24);
    makeLabel(GroupBox4, QStringLiteral("StabilityCaption"), QStringLiteral("readings for stability check"), 100, 24);
    TrackBar4 = new TrackBar(GroupBox4, QStringLiteral("TrackBar4"));
    TrackBar4->setMin(2);
    TrackBar4->setMax(20);
    TrackBar4->setBounds(10, 44, 280, 28);
    TrackBar4->onChange = [this] { TrackBar4Change(); };

    GroupBox5 = makeGroup(page, QStringLiteral("GroupBox5"), QStringLiteral("Readings Per Setpoint AFTER Stability"),
                          360, 266, 300, 80);
    makeLabel(GroupBox5, QStringLiteral("RecordCaption"), QStringLiteral("Record"), 10, 24);
    Label2 = makeLabel(GroupBox5, QStringLiteral("Label2"), QString(), 70, 24);
    makeLabel(GroupBox5, QStringLiteral("AfterStabilityCaption"), QStringLiteral("readings after stability"), 100, 24);
    TrackBar2 = new TrackBar(GroupBox5, QStringLiteral("TrackBar2"));
    TrackBar2->setMin(2);
    TrackBar2->setMax(20);
    TrackBar2->setBounds(10, 44, 280, 28);
    TrackBar2->onChange = [this] { TrackBar2Change(); };

    GroupBox6 = makeGroup(page, QStringLiteral("GroupBox6"), QStringLiteral("Setpoint Parking Temperature \u00B0C"),
                          360, 352, 300, 80);
    Edit1 = makeEdit(GroupBox6, QStringLiteral("Edit1"), 10, 22);
    CheckBox1 = new CheckBox(GroupBox6, QStringLiteral("CheckBox1"));
    CheckBox1->setCaption(QStringLiteral("Park when test is finished"));
    CheckBox1->setBounds(10, 50, 250, 20);
    CheckBox1->setChecked(true);

    GroupBox7 = makeGroup(page, QStringLiteral("GroupBox7"), QStringLiteral("Logging Interval"), 670, 56, 220, 56);
    ComboBox1 = makeChoiceBox(GroupBox7, QStringLiteral("ComboBox1"), {}, 10, 22, 150);
    CheckBox6 = new CheckBox(page, QStringLiteral("CheckBox6"));
    CheckBox6->setBounds(670, 120, 330, 40);
    CheckBox2 = new CheckBox(page, QStringLiteral("CheckBox2"));
    keepHidden(CheckBox2);
    Label95 = makeLabel(page, QStringLiteral("Label95"), QString(), 670, 170);
    Label96 = makeLabel(page, QStringLiteral("Label96"), QString(), 670, 190);

    // Created switched off, so that no tick reaches Timer1Timer while controls it may need are
    // still being built or filled.
    Timer1 = new Timer(this, QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(400);
    Timer1->onTimer = [this] { Timer1Timer(); };

    // The block windows' service panel: only with the link and a second edition.
    Panel19 = new Panel(page, QStringLiteral("Panel19"));
    Panel19->setBounds(670, 220, 320, 260);
    keepHidden(Panel19);
    Controller = new RadioButton(Panel19, QStringLiteral("Controller"));
    Controller->setCaption(QStringLiteral("Controller"));
    Controller->setBounds(8, 6, 120, 20);
    Controller->setChecked(true);
    Indicator = new RadioButton(Panel19, QStringLiteral("Indicator"));
    Indicator->setCaption(QStringLiteral("Indicator (S-Model only)"));
    Indicator->setBounds(130, 6, 180, 20);
    makeLabel(Panel19, QStringLiteral("BlockSerialCaption"), QStringLiteral("Current block serial number:"), 8, 32);
    Edit38 = makeEdit(Panel19, QStringLiteral("Edit38"), 170, 28, 120);
    Edit39 = makeEdit(Panel19, QStringLiteral("Edit39"), 8, 56, 60);
    Edit40 = makeEdit(Panel19, QStringLiteral("Edit40"), 74, 56, 60);
    CalCoeffGrid = new StringGrid(Panel19, QStringLiteral("CalCoeffGrid"));
    CalCoeffGrid->setColCount(4);
    CalCoeffGrid->setRowCount(17);
    CalCoeffGrid->setDefaultRowHeight(18);
    CalCoeffGrid->setBounds(8, 84, 300, 150);
    WaitLabel = makeLabel(Panel19, QStringLiteral("WaitLabel"), QStringLiteral("Wait......"), 8, 238);
    WaitLabel->setVisible(false);
    SendButton = new Button(Panel19, QStringLiteral("SendButton"), QStringLiteral("Send"), QRect(140, 54, 50, 25),
                            [this] { SendButtonClick(SendButton); });
    RequestButton = new Button(Panel19, QStringLiteral("RequestButton"), QStringLiteral("Request"),
                               QRect(194, 54, 56, 25), [this] { RequestButtonClick(RequestButton); });
    CalCoeffsButton = new Button(Panel19, QStringLiteral("CalCoeffsButton"), QStringLiteral("Cal Coeffs"),
                                 QRect(254, 54, 62, 25), [this] { CalCoeffsButtonClick(CalCoeffsButton); });
}

// The boxes on this page have no change handlers, so a choice made here has no effect by itself.
// OK writes it to the formats file and reads it back; Cancel only reads the file, which puts the
// boxes back.
void TDataloggerWindow::buildDecimalPlacesPage(TabSheet* page)
{
    makeLabel(page, QStringLiteral("TemperatureCaption"), QStringLiteral("Temperature"), 60, 24);
    ComboBox5 = makeChoiceBox(page, QStringLiteral("ComboBox5"), defaultDecimalPatterns(), 160, 20);
    makeLabel(page, QStringLiteral("ProbeOutputCaption"), QStringLiteral("Probe Output"), 60, 54);
    ComboBox6 = makeChoiceBox(page, QStringLiteral("ComboBox6"), defaultDecimalPatterns(), 160, 50);
    CheckBox3 = new CheckBox(page, QStringLiteral("CheckBox3"));
    CheckBox3->setCaption(QStringLiteral("Use Default Settings for ALL channels"));
    CheckBox3->setBounds(60, 84, 300, 20);
    Button4 = new Button(page, QStringLiteral("Button4"));
    Button4->setCaption(QStringLiteral("OK"));
    Button4->setBounds(60, 116, 75, 25);
    Button4->onClick = [this] { Button4Click(Button4); };
    Button6 = new Button(page, QStringLiteral("Button6"));
    Button6->setCaption(QStringLiteral("Cancel"));
    Button6->setBounds(145, 116, 75, 25);
    Button6->onClick = [this] { Button6Click(Button6); };
}

void TDataloggerWindow::buildInfraredPage(TabSheet* page)
{
    auto* emissivity = makeGroup(page, QStringLiteral("GroupBox9"), QStringLiteral("Emissivity (%)"), 60, 10, 300, 80);
    makeLabel(emissivity, QStringLiteral("EmissivitySourceCaption"), QStringLiteral("Source:"), 10, 24);
    Edit41 = makeEdit(emissivity, QStringLiteral("Edit41"), 160, 20);
    makeLabel(emissivity, QStringLiteral("EmissivityDutCaption"), QStringLiteral("Device Under Test:"), 10, 52);
    Edit42 = makeEdit(emissivity, QStringLiteral("Edit42"), 160, 48);
    auto* wavelength = makeGroup(page, QStringLiteral("GroupBox10"), QStringLiteral("Wavelength (\u00B5m)"), 60, 96, 300, 80);
    makeLabel(wavelength, QStringLiteral("WavelengthSourceCaption"), QStringLiteral("Source:"), 10, 24);
    Edit43 = makeEdit(wavelength, QStringLiteral("Edit43"), 160, 20);
    makeLabel(wavelength, QStringLiteral("WavelengthDutCaption"), QStringLiteral("Device Under Test:"), 10, 52);
    Edit44 = makeEdit(wavelength, QStringLiteral("Edit44"), 160, 48);
    // The third group stands to the right of the other two, which end at 60 + 300 = 360, with a
    // gap of 20.
    auto* conditions = makeGroup(page, QStringLiteral("GroupBox11"), QStringLiteral("Test Conditions"), 380, 10, 320, 140);
    makeLabel(conditions, QStringLiteral("DistanceCaption"), QStringLiteral("Target Distance (mm):"), 10, 24);
    Edit45 = makeEdit(conditions, QStringLiteral("Edit45"), 180, 20);
    makeLabel(conditions, QStringLiteral("AngleCaption"), QStringLiteral("Angle (deg)"), 10, 52);
    Edit46 = makeEdit(conditions, QStringLiteral("Edit46"), 180, 48);
    makeLabel(conditions, QStringLiteral("ApertureCaption"), QStringLiteral("Aperture Dia (mm):"), 10, 80);
    Edit47 = makeEdit(conditions, QStringLiteral("Edit47"), 180, 76);
    makeLabel(conditions, QStringLiteral("BackgroundCaption"), QStringLiteral("Background Temp (\u00B0C)"), 10, 108);
    Edit48 = makeEdit(conditions, QStringLiteral("Edit48"), 180, 104);
}

void TDataloggerWindow::buildUnitsUnderTestPage()
{
    GroupBox8 = makeGroup(TabSheet8, QStringLiteral("GroupBox8"), QStringLiteral("Units Under Test"), 0, 0, 100, 100);
    GroupBox8->setAlign(Align::Client);

    PageControl4 = new PageControl(GroupBox8, QStringLiteral("PageControl4"));
    PageControl4->setAlign(Align::Bottom);
    PageControl4->setHeight(200);
    TabSheet13 = new TabSheet(PageControl4, QStringLiteral("TabSheet13"));
    TabSheet13->setCaption(QStringLiteral("Comments 1-6"));
    TabSheet14 = new TabSheet(PageControl4, QStringLiteral("TabSheet14"));
    TabSheet14->setCaption(QStringLiteral("Comments 7-12"));
    TabSheet15 = new TabSheet(PageControl4, QStringLiteral("TabSheet15"));
    TabSheet15->setCaption(QStringLiteral("Test Memo"));
    // Makes six numbered comment boxes, 26 pixels apart from 8 down to 138. Starting at 13 gives
    // Edit13 to Edit18 for comments 1 to 6, and starting at 49 gives Edit49 to Edit54 for comments
    // 7 to 12. Because the boxes are appended to CommentEdits, the two calls must keep this order
    // for comment n to be at index n - 1.
    const auto comments = [this](TabSheet* page, int firstEdit, int firstNumber) {
        for (int i = 0; i < 6; ++i) {
            const int top = 8 + i * 26;
            makeLabel(page, QStringLiteral("CommentCaption%1").arg(firstNumber + i),
                      QStringLiteral("Test Comments %1:").arg(firstNumber + i), 10, top + 4);
            Edit* edit = makeEdit(page, QStringLiteral("Edit%1").arg(firstEdit + i), 140, top, 200);
            edit->setMaxLength(20);
            CommentEdits << edit;
        }
    };
    comments(TabSheet13, 13, 1);
    comments(TabSheet14, 49, 7);
    Memo3 = new Memo(TabSheet15, QStringLiteral("Memo3"));
    Memo3->setAlign(Align::Client);
    Memo3->setMaxLength(255);

    StringGrid1 = new StringGrid(GroupBox8, QStringLiteral("StringGrid1"));
    StringGrid1->setAlign(Align::Client);
    StringGrid1->setColCount(6);
    StringGrid1->setDefaultRowHeight(20);
    StringGrid1->setEditing(true);
    StringGrid1->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
        StringGrid1DrawCell(c, r, rect, s, p);
    };
    StringGrid1->onMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        StringGrid1MouseUp(b, m, x, y);
    };
    StringGrid1->onKeyPress = [this](QChar& key) { StringGrid1KeyPress(key); };
    StringGrid1->onRead = [this] { collectIfDue(); };

    // The list and its OK button are siblings of the grid, not children of a cell. They float
    // above it, and StringGrid1MouseUp moves them to the clicked cell.
    ComboBox3 = makeChoiceBox(GroupBox8, QStringLiteral("ComboBox3"), {}, 0, 0, 140);
    ComboBox3->setMaxVisibleItems(12);
    Button5 = new Button(GroupBox8, QStringLiteral("Button5"));
    Button5->onClick = [this] { Button5Click(Button5); };
}

// ---- creation

void TDataloggerWindow::FormCreate()
{
    Label95->setCaption(QString());
    Label96->setCaption(QString());

    setColor(FormColour);
    Panel10->setColor(FormColour);
    for (Panel* panel : {Panel14, Panel15, Panel17, Panel11, Panel12})
        panel->setColor(PanelColour);
    PageControl3->setActivePage(TabSheet9);
    PageControl1->setActivePage(TabSheet1);

    Edit1->setText(formatNumber(QStringLiteral("0.0"), 25.0));
    Edit2->setText(formatNumber(QStringLiteral("0.0"), 0.5));
    Edit3->setText(formatNumber(QStringLiteral("0.0"), 0.5));
    BackRequested = false;
    ForwardRequested = false;

    // The paths must be set before the loading calls at the end of this method, since
    // LoadDisplayFormats reads from DisplayFormatsPath.
    ReferenceCoeffsPath = besideExecutable(QStringLiteral("ReferenceCoeffs.txt"));
    DisplayFormatsPath = besideExecutable(QStringLiteral("dps.txt"));
    // Read back from the box, so the setpoint agrees with the parking temperature on show; 25.0
    // also serves when the text can't be read as a number.
    CurrentSetpoint = parseNumberOr(Edit1->text(), 25.0);
    SendSetpoint = false;
    ComboBox4->setItemIndex(0);
    StoreFileBase.clear();

    // Takes the size from the main frame. Without a frame the call changes nothing and the 1000 by
    // 700 from the constructor stays.
    FormShow();
    setTop(0);
    setLeft(0);

    // The caption numbers run on from the column: column 1 takes text 23 and column 4 takes text
    // 26. Column 5, which shows only the arrow, is skipped and gets no heading, so the numbering
    // resumes with 27 at column 6.
    for (int col = 1; col <= 4; ++col)
        DataGrid->setCell(col, 0, dynamicCaption(22 + col));
    DataGrid->setCell(6, 0, dynamicCaption(27));
    DataGrid->setCell(7, 0, dynamicCaption(28));
    DataGrid->setCell(8, 0, dynamicCaption(29));
    for (int col = 0; col < 6; ++col)
        InterfaceGrid->setCell(col, 0, dynamicCaption(54 + col));
    // Wide enough for its heading and what it shows: a value, two times and a date.
    const double sample = widestDateTimeSample();
    // Indexed by column. An empty entry means the heading alone decides the width, as in column 2;
    // entry 0 is not used, because column 0 keeps its fixed width of 260.
    const QString widest[] = {QString(), QStringLiteral("-1000.0000"), QString(), timeText(sample), timeText(sample),
                              dateText(sample)};
    for (int col = 1; col < 6; ++col)
        InterfaceGrid->fitColumn(col, {InterfaceGrid->cells(col, 0), widest[col]});
    // Columns 2 to 8 take texts 31 to 37. Column 1 is left out because InfoGridDrawCell puts the
    // name of the active channel there.
    for (int col = 2; col <= 8; ++col)
        InfoGrid->setCell(col, 0, dynamicCaption(29 + col));

    // Channels are numbered like the rows of DataGrid, where row 0 is the heading, so 0 is free to
    // mean that no channel is chosen.
    SetpointChannel = 0;
    ReferenceChannel = 0;

    ComboBox2->setItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    ComboBox2->setItemIndex(1);
    ComboBox1->setItems(loggingIntervals());

    // The handlers are called outright after the positions are set, so the labels and the row
    // count of StringGrid4 are right whether or not setting a position raises the change callback.
    // With 4 points the grid gets 5 rows.
    TrackBar2->setPosition(3);
    TrackBar3->setPosition(4);
    TrackBar4->setPosition(10);
    TrackBar2Change();
    TrackBar3Change();
    TrackBar4Change();
    // Titles are written for 30 rows, the maximum of TrackBar3, although only four points are in
    // use at first. Raising that maximum means lengthening this loop as well.
    for (int row = 1; row <= 30; ++row)
        StringGrid4->setCell(0, row, dynamicCaption(38) + QLatin1Char(' ') + QString::number(row));
    StringGrid4->setCell(1, 0, dynamicCaption(39));
    // Index 3 is "1 minute". The list has to be filled before this, or there would be no entry to
    // select.
    ComboBox1->setItemIndex(3);

    // Called directly, without a click, to bring the balloon tips in line with the state the
    // frame's button already has.
    BitBtn1Click(this);
    CollectDeviceReadings();

    ComboBox3->setItems(deviceTypes());
    ComboBox3->setText(QStringLiteral("Pt100"));
    ComboBox3->setVisible(false);
    // Caption number and width for columns 1 to 5, so column n uses entry n - 1. The caption
    // numbers are not consecutive, which is why they are listed rather than computed.
    const QList<std::pair<int, int>> unitColumns{{60, 150}, {61, 140}, {71, 140}, {72, 140}, {73, 250}};
    StringGrid1->setColWidth(0, 150);
    for (int col = 1; col <= 5; ++col) {
        StringGrid1->setCell(col, 0, dynamicCaption(unitColumns[col - 1].first));
        StringGrid1->setColWidth(col, unitColumns[col - 1].second);
    }
    // Takes the width of the type column, 140, so the list covers the cell it is opened on. The
    // button beside it takes the width of column 3 in the same way.
    ComboBox3->setWidth(StringGrid1->colWidths(2));
    Button5->setCaption(QStringLiteral("OK"));
    // Beside the list, as it stands whenever shown.
    Button5->setBounds(ComboBox3->width(), 0, StringGrid1->colWidths(3), StringGrid1->rowHeights(0));
    Button5->setVisible(false);

    FillReferenceStandardBoxes();
    CheckBox6->setCaption(MessageTexts[37].current);
    // This box is created here and not in buildWindow, so its pointer is not set during the
    // earlier part of creation; ReadTestSetupFile tests it before use. It sits at 28 + 24 = 52 and
    // ends at 72, in the gap between the slider and the grid at 84.
    ManualSetpointBox = new CheckBox(GroupBox1, QStringLiteral("ManualSetpointBox"));
    ManualSetpointBox->setCaption(dynamicCaption(66));
    ManualSetpointBox->setBounds(15, Label15->top() + 24, 200, 20);
    ManualSetpointBox->onClick = [this] { ManualSetpointBoxClick(ManualSetpointBox); };
    ManualSetpointBox->setVisible(true);

    LoadReferenceStandard();
    LoadDisplayFormats();
    FillThermocoupleTable();

    PageControl1->setActivePage(TabSheet1);
    PageControl4->setActivePage(TabSheet13);
}

// Fits the window into the frame's client area, below or between the two panels that take up
// height there. With no frame it leaves the size alone.
void TDataloggerWindow::FormShow()
{
    MdiFrame* frame = mdiFrame();
    if (!frame)
        return;
    const auto heightOf = [frame](const char* name) {
        QWidget* widget = frame->component<QWidget>(QString::fromLatin1(name));
        return widget ? widget->height() : 0;
    };
    // A panel that isn't found counts as height 0. As an example, a client height of 800 with
    // panels of 40 and 20 gives 800 - 40 - 20 - 4 = 736.
    setHeight(frame->clientHeight() - heightOf("Panel2") - heightOf("Panel7") - 4);
    setWidth(frame->clientWidth() - 4);
    setLeft(0);
}

// ---- tips and handbooks

void TDataloggerWindow::BitBtn1Click(QObject*)
{
    // The caption of the frame's button serves as the on/off state: tips are on while it equals
    // text 3. With no frame or no such button the tips are switched off. Resetting tips_ destroys
    // the tip window and can be repeated without effect.
    auto* tipsButton = frameComponent<ToolButton>(QStringLiteral("ToolButton2"));
    if (tipsButton && tipsButton->caption() == dynamicCaption(3))
        AttachDataloggerTips();
    else
        tips_.reset();
}

// Makes a new tip window on each call. Assigning it destroys the previous one, so calling this
// twice does not leave two sets of tips on the controls.
void TDataloggerWindow::AttachDataloggerTips()
{
    tips_ = std::make_unique<BalloonTipWindow>();
    // Each number is an index into BalloonTips, paired with the control that shows that text. The
    // numbers are not continuous, 25 being absent, so the index must not be derived from the
    // position in this table.
    const QList<std::pair<int, QWidget*>> table{
        {8, InterfaceGrid}, {9, DataGrid},    {10, ColourGrid}, {11, Panel10},     {12, Panel9},
        {13, Panel8},       {14, Button3},    {15, GroupBox1},  {16, GroupBox2},   {17, GroupBox3},
        {18, TrackBar4},    {19, Edit1},      {20, StringGrid4}, {21, GroupBox5},  {22, InfoGrid},
        {23, ComboBox1},    {24, StringGrid1}, {26, Memo1}};
    for (const auto& [entry, control] : table)
        tips_->addTool(control, BalloonTips[std::size_t(entry)]);
}

namespace {

// Looks in the PDFHandbooks folder beside the executable. If the document can't be opened, for
// whatever reason, the user gets the same message.
void openHandbook(const QString& fileName, Dialogs& boxes)
{
    const QString path = besideExecutable(QStringLiteral("PDFHandbooks/") + fileName);
    if (!shell().openDocument(path))
        boxes.information(QStringLiteral("Cannot Locate Manual."));
}

}

void TDataloggerWindow::OpenInterfaceHandbook() { openHandbook(QStringLiteral("NorvickInterface.pdf"), boxes()); }

void TDataloggerWindow::OpenBuilderHandbook() { openHandbook(QStringLiteral("NorvickBuilder.pdf"), boxes()); }

// ---- display formats

void TDataloggerWindow::LoadDisplayFormats()
{
    // These values stand when the file can't be read, is not a regular file or exceeds the size
    // limit, and also for a single line that is not accepted. A missing file is no error and gives
    // no message.
    QString temperature = QStringLiteral("0.0");
    QString probe = QStringLiteral("0.000");
    bool useDefaults = false;
    const FileContents file = readRegularFile(DisplayFormatsPath, SettingsFileMaxSize);
    if (file.ok()) {
        // Splitting at the line feed and then dropping a trailing carriage return accepts both
        // kinds of line ending. The file "0.00\r\n0.0000\r\n1\r\n" gives 0.00, 0.0000, 1 and an
        // empty last piece, which is ignored.
        QStringList lines = QString::fromLatin1(file.bytes).split(QLatin1Char('\n'));
        for (QString& line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
        // Only a pattern the boxes offer is taken: any other text would become the
        // format of every logged reading. A line missing or unknown keeps its default.
        if (defaultDecimalPatterns().contains(lines.value(0)))
            temperature = lines.value(0);
        if (defaultDecimalPatterns().contains(lines.value(1)))
            probe = lines.value(1);
        // Only an exact "1" switches this on. value() returns an empty string for a line that
        // isn't there, so a short file reads as off.
        useDefaults = lines.value(2) == QLatin1String("1");
    }
    ComboBox5->setText(temperature);
    ComboBox6->setText(probe);
    CheckBox3->setChecked(useDefaults);
    // The members are taken from the boxes and not from the local variables, so the formats in use
    // are the ones on show. This also replaces a UseDefaultFormats value that came from a test
    // setup file.
    DefaultTemperatureFormat = ComboBox5->text();
    DefaultProbeFormat = ComboBox6->text();
    UseDefaultFormats = CheckBox3->checked();
}

// Writes three lines in the order LoadDisplayFormats expects: temperature pattern, probe pattern,
// then 1 or 0 for the check box. The order is the whole format, as the lines carry no names.
void TDataloggerWindow::SaveDisplayFormats()
{
    const QString text = ComboBox5->text() + QStringLiteral("\r\n") + ComboBox6->text() + QStringLiteral("\r\n")
                         + (CheckBox3->checked() ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("\r\n");
    if (!writeWholeFile(DisplayFormatsPath, text.toLatin1()))
        boxes().error(MessageTexts[13].current);
}

void TDataloggerWindow::Button4Click(QObject*)
{
    // The choice takes effect through the reload, not the save. If the save fails, the reload
    // still runs after the error message and takes whatever the file then holds, or the defaults.
    SaveDisplayFormats();
    LoadDisplayFormats();
}

void TDataloggerWindow::Button6Click(QObject*) { LoadDisplayFormats(); }

// ---- test parameters

void TDataloggerWindow::TrackBar2Change() { Label2->setCaption(QString::number(TrackBar2->position())); }

void TDataloggerWindow::TrackBar3Change()
{
    Label15->setCaption(QString::number(TrackBar3->position()));
    // One row more than there are points, because row 0 is the heading; point n is therefore in
    // row n, which is also how the setup file code reads and writes the setpoints.
    StringGrid4->setRowCount(TrackBar3->position() + 1);
}

void TDataloggerWindow::TrackBar4Change() { Label22->setCaption(QString::number(TrackBar4->position())); }

// ---- grid painting

void TDataloggerWindow::DataGridDrawCell(int col, int row, const QRect& rect, GridDrawState, QPainter& painter)
{
    if (row == 0) {
        if (col >= 1)
            fillHeaderCell(DataGrid, col, row, rect, painter);
        return;
    }
    // Columns 0 to 4 are plain text and are left as the grid draws them.
    if (col < 5)
        return;
    // The cells in columns 5 to 7 hold markers such as "*" and "TRUE" that are not meant to be
    // read. The white fill covers the cell so that only the picture appears.
    painter.fillRect(rect, Qt::white);
    const QString text = DataGrid->cells(col, row);
    switch (col) {
    case 5:
        if (text == QLatin1String("*"))
            painter.drawPixmap(rect.left(), rect.top(), Image1->picture());
        break;
    case 6:
        // The tick needs both the stored "TRUE" and the matching row number. A "TRUE" left in some
        // other row is not shown, so at most one row is ticked. The setpoint column below works
        // the same way.
        if (text == QLatin1String("TRUE") && ReferenceChannel != 0 && row == ReferenceChannel)
            painter.drawPixmap(rect.left(), rect.top(), Image2->picture());
        break;
    case 7:
        if (text == QLatin1String("TRUE") && SetpointChannel != 0 && row == SetpointChannel)
            painter.drawPixmap(rect.left(), rect.top(), Image2->picture());
        break;
    case 8:
        painter.setPen(Qt::black);
        // ChannelFormats starts at 0 while channels start at row 1, so row 1 shows entry 0.
        // value() gives an empty text for a row that has no format yet.
        StringGrid::drawCellText(painter, rect, ChannelFormats.value(row - 1));
        painter.drawPixmap(rect.right() - 30, rect.top(), Image11->picture());
        break;
    default:
        break;
    }
}

// Paints only the headings; data cells and the corner are left to the grid.
void TDataloggerWindow::InterfaceGridDrawCell(int col, int row, const QRect& rect, GridDrawState, QPainter& painter)
{
    if (row == 0 && col >= 1)
        fillHeaderCell(InterfaceGrid, col, row, rect, painter);
}

void TDataloggerWindow::StringGrid1DrawCell(int col, int row, const QRect& rect, GridDrawState, QPainter& painter)
{
    if (row == 0) {
        if (col >= 1)
            fillHeaderCell(StringGrid1, col, row, rect, painter);
        return;
    }
    if (col == 0)
        return;
    // Odd rows are white and even rows light grey. The fill covers the whole cell, so the text has
    // to be drawn again after it.
    painter.fillRect(rect, row % 2 == 1 ? QColor(Qt::white) : QColor(247, 247, 247));
    painter.setPen(Qt::black);
    StringGrid::drawCellText(painter, rect, StringGrid1->cells(col, row));
    // The arrow marks the one column where a click opens the list of device types.
    if (col == 2)
        painter.drawPixmap(rect.right() - 30, rect.top(), Image10->picture());
}

void TDataloggerWindow::InfoGridDrawCell(int col, int row, const QRect& rect, GridDrawState, QPainter& painter)
{
    // The headings are painted before the check for records, so they are there even when no run
    // has produced data.
    if (row == 0 && col >= 1)
        fillHeaderCell(InfoGrid, col, row, rect, painter);
    const int channel = TabControl1->activePageIndex();
    // The tab index is used as the index into ChannelRecords, so it is checked at both ends: there
    // may be no active tab, or more tabs than records.
    if (ChannelRecords.empty() || channel < 0 || channel >= int(ChannelRecords.size()))
        return;
    const ChannelResultRecord& record = ChannelRecords[std::size_t(channel)];
    painter.setPen(Qt::black);
    if (row == 0) {
        if (col == 1)
            painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, record.channelName);
        return;
    }
    if (col == 0 || row > ChannelResultRecord::historyLength)
        return;
    // Row 1 is entry 0 of the history. The check above keeps the row within historyLength, so the
    // index stays inside the record even if the grid has more rows.
    const std::size_t entry = std::size_t(row - 1);
    const int state = record.runStates[entry];
    // The grey set here stays for any state other than 0, 1 and 2, including the -1 that marks an
    // entry without data.
    QColor background(234, 234, 234);
    if (state == 0)
        background = Qt::white;
    else if (state == 1)
        background = QColor(233, 249, 217);
    else if (state == 2)
        background = QColor(194, 244, 187);
    painter.fillRect(rect, background);

    // The tab index starts at 0 and channel numbers at 1, so tab 0 is compared as channel 1. A
    // channel number of 0, meaning none, can never match.
    const bool isSetpoint = channel + 1 == SetpointChannel;
    const bool isReference = channel + 1 == ReferenceChannel;
    QString text;
    bool navy = false;
    // A flag is a plain number and can't say that nothing was recorded. The state decides that: at
    // -1 the cell stays empty instead of showing "FALSE".
    const auto flagText = [state](quint8 flag) {
        return state == -1 ? QString() : flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    };
    switch (col) {
    // Navy text marks the run's special channels. A channel's own reading is navy if it is the
    // setpoint or the reference channel, while the reference mean and the setpoint columns are
    // navy only on the matching channel's tab.
    case 1: text = record.channelReadings[entry]; navy = isSetpoint || isReference; break;
    case 2: text = record.channelMeans[entry]; break;
    case 3: text = record.referenceReadings[entry]; break;
    case 4: text = record.referenceMeans[entry]; navy = isReference; break;
    case 5: text = record.setpoints[entry]; navy = isSetpoint; break;
    case 6: text = flagText(record.spreadFlags[entry]); break;
    case 7: text = flagText(record.offsetFlags[entry]); break;
    case 8:
        if (state == 0)
            text = QStringLiteral("unstable");
        else if (state == 1)
            text = QStringLiteral("pre-stability");
        else if (state == 2)
            text = QStringLiteral("post-stability");
        break;
    default: break;
    }
    painter.setPen(navy ? QColor(0, 0, 128) : QColor(Qt::black));
    StringGrid::drawCellText(painter, rect, text);
}

void TDataloggerWindow::TabControl1Change() { InfoGrid->invalidate(); }

void TDataloggerWindow::setRunDataTabs(const QStringList& names)
{
    // Page 0 is deleted again and again, as the rest move up. The loop ends because a destroyed
    // sheet drops out of the page count.
    while (TabControl1->pageCount() > 0)
        delete TabControl1->page(0);
    // The names must be in the order of ChannelRecords, since tab i shows record i. Each sheet
    // belongs to TabControl1, so it is not kept here.
    for (int i = 0; i < names.size(); ++i)
        (new TabSheet(TabControl1, QStringLiteral("RunDataTab%1").arg(i + 1)))->setCaption(names[i]);
    TabControl1->setActivePageIndex(0);
    // The active index may be 0 both before and after, so the grid is repainted explicitly rather
    // than relying on a tab change.
    InfoGrid->invalidate();
}

void TDataloggerWindow::PageControl1DrawTab(int index, const QRect& rect, bool, QPainter& painter)
{
    // Indexed by tab like the list of pictures below, and both have five entries, so the single
    // range check guards both. A sixth tab needs an entry in each.
    static const int captions[] = {17, 18, 19, 20, 21};
    const QList<std::pair<Image*, QPoint>> pictures{{Image4, {4, 2}}, {Image5, {1, 4}}, {Image6, {4, 6}},
                                                    {Image7, {2, 2}}, {Image8, {4, 2}}};
    if (index < 0 || index >= pictures.size())
        return;
    const auto& [image, offset] = pictures[index];
    painter.drawPixmap(rect.topLeft() + offset, image->picture());
    painter.setPen(Qt::black);
    // The text of the second tab starts 12 pixels further right than that of the others.
    const int textLeft = index == 1 ? 52 : 40;
    painter.drawText(QRect(rect.left() + textLeft, rect.top() + 10, rect.width() - textLeft, rect.height() - 10),
                     Qt::AlignLeft | Qt::AlignTop, dynamicCaption(captions[index]));
}

// Serves the nine side strips. The plain fill comes first, so a strip has a background even when
// there is no MainForm to paint the tiles over it.
void TDataloggerWindow::PaintBox2Paint(PaintBox* box, QPainter& painter)
{
    painter.fillRect(box->rect(), FormColour);
    if (MainForm)
        MainForm->PaintTiledBackground(painter);
}

void TDataloggerWindow::PaintBox1MouseMove(QWidget* control)
{
    auto* status = frameComponent<Panel>(QStringLiteral("Panel7"));
    // The hint used here belongs to ControlBase, not to QWidget, so the cast is needed. A control
    // of another kind, or a frame without the panel, leaves the status text as it is.
    auto* named = dynamic_cast<ControlBase*>(control);
    if (!status || !named)
        return;
    status->setCaption(QString());
    status->setCaption(named->hint());
}

// ---- units under test

void TDataloggerWindow::StringGrid1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    // Remembers the clicked cell in unitsCol_ and unitsRow_. StringGrid1KeyPress and Button5Click
    // have no position of their own and rely on these two.
    StringGrid1->mouseToCell(x, y, &unitsCol_, &unitsRow_);
    if (unitsCol_ == 2 && unitsRow_ > 0) {
        const QRect cell = StringGrid1->cellRect(unitsCol_, unitsRow_);
        // cellRect is relative to the grid, while the list is placed in the group box that holds
        // both, so the grid's own position is added. With the grid at 10 and the cell at 290, the
        // list starts at 10 + 290 + 4 = 304.
        ComboBox3->setLeft(StringGrid1->left() + cell.left() + 4);
        ComboBox3->setTop(StringGrid1->top() + cell.top() + 4);
        Button5->setLeft(ComboBox3->left() + ComboBox3->QWidget::width());
        Button5->setTop(ComboBox3->top());
        ComboBox3->setVisible(true);
        Button5->setVisible(true);
        // The list and the button overlap the grid, which is a sibling, so they are brought to the
        // front or the grid could cover them.
        ComboBox3->raise();
        Button5->raise();
    } else {
        // A click on any other cell closes the list without storing anything; only the OK button
        // writes the choice.
        ComboBox3->setVisible(false);
        Button5->setVisible(false);
    }
}

void TDataloggerWindow::StringGrid1KeyPress(QChar& key)
{
    // In the type column the key is replaced by a null character, so the type is picked from the
    // list and not typed. The test goes by the column last clicked.
    if (unitsCol_ == 2)
        key = QChar();
}

void TDataloggerWindow::Button5Click(QObject*)
{
    ComboBox3->setVisible(false);
    Button5->setVisible(false);
    // The target is the cell stored by the last click. The button is shown only after a click in
    // column 2 below the heading, and any other click in the grid hides it, so these indexes name
    // a type cell whenever it can be pressed.
    StringGrid1->setCell(unitsCol_, unitsRow_, ComboBox3->text());
}
