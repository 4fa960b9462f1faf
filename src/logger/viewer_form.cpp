#include "logger/viewer_form.h"

#include "app/frame_hooks.h"
#include "app/main_form.h"
#include "devices/common/widgets/balloon_tip_window.h"
#include "forms/button.h"
#include "forms/label.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/tab_sheet.h"
#include "logger/datalogger_page_parts.h"
#include "logger/results_folder_window.h"
#include "platform/dialogs.h"
#include "platform/file_access.h"
#include "platform/number_text.h"
#include "platform/waits.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QFileInfo>
#include <QPainter>

namespace {

constexpr int PointGridColumns = 9;
constexpr int SummaryColumns = 4;
// Some six thousand points of the current record: more than any run records, and
// little enough to hold whole.
constexpr qint64 maxResultFileSize = 64 * 1024 * 1024;

QString flagText(quint8 flag) { return flag == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

void emptyDataRows(StringGrid* grid)
{
    for (int row = 1; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->colCount(); ++col)
            grid->setCell(col, row, QString());
}

} // namespace

bool TViewerForm::OpenDialog::execute()
{
    // Not the folder the program was started from: the one of the file shown, else the one
    // the last run wrote its results to.
    QString folder = fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
    if (folder.isEmpty() && ResultsFolderWindow != nullptr)
        folder = ResultsFolderWindow->Label1->caption();
    std::optional<QString> chosen = dialogs().openFile(title, folder, filter);
    if (!chosen || chosen->isEmpty())
        return false;
    if (QFileInfo(*chosen).suffix().isEmpty() && !QFileInfo::exists(*chosen))
        *chosen += QLatin1Char('.') + defaultExt;
    if (!QFileInfo(*chosen).isFile())
        return false;
    fileName = *chosen;
    return true;
}

TViewerForm::TViewerForm()
    : Form(QStringLiteral("TViewerForm"))
{
    setCaption(DataViewerCaption);
    setBorderless(true);
    setBounds(0, 0, 1000, 600);
    buildWindow();
    onShow = [this] { FormShow(); };
    FormCreate();
}

TViewerForm::~TViewerForm() = default;

void TViewerForm::buildWindow()
{
    Panel1 = new Panel(this, QStringLiteral("Panel1"));
    Panel1->setAlign(Align::Bottom);
    Panel1->setHeight(30);
    makeLabel(Panel1, QStringLiteral("Label13"), QStringLiteral("Current File:"), 8, 8);
    Label14 = makeLabel(Panel1, QStringLiteral("Label14"), QString(), 90, 8);
    BitBtn1 = new Button(Panel1, QStringLiteral("BitBtn1"));
    BitBtn1->setCaption(QStringLiteral("Open File"));
    keepHidden(BitBtn1);
    BitBtn1->onClick = [this] { BitBtn1Click(BitBtn1); };
    BitBtn5 = new Button(Panel1, QStringLiteral("BitBtn5"));
    keepHidden(BitBtn5);
    BitBtn5->onClick = [this] { BitBtn5Click(BitBtn5); };

    PageControl1 = new PageControl(this, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    TabSheet2 = new TabSheet(PageControl1, QStringLiteral("TabSheet2"));
    TabSheet2->setCaption(QStringLiteral("Run Data"));
    TabSheet1 = new TabSheet(PageControl1, QStringLiteral("TabSheet1"));
    TabSheet1->setCaption(QStringLiteral("Results"));

    Panel3 = new Panel(TabSheet2, QStringLiteral("Panel3"));
    Panel3->setAlign(Align::Bottom);
    Panel3->setHeight(30);
    makeLabel(Panel3, QStringLiteral("Label4"), QStringLiteral("Average:"), 8, 8);
    Label1 = makeLabel(Panel3, QStringLiteral("Label1"), QString(), 70, 8);
    makeLabel(Panel3, QStringLiteral("Label5"), QStringLiteral("Top Left:"), 220, 8);
    Label2 = makeLabel(Panel3, QStringLiteral("Label2"), QString(), 290, 8);
    makeLabel(Panel3, QStringLiteral("Label6"), QStringLiteral("Bottom Right:"), 400, 8);
    Label3 = makeLabel(Panel3, QStringLiteral("Label3"), QString(), 490, 8);
    TabControl1 = new PageControl(TabSheet2, QStringLiteral("TabControl1"));
    TabControl1->setAlign(Align::Bottom);
    TabControl1->setHeight(28);
    TabControl1->onChange = [this] { TabControl1Change(); };
    StringGrid1 = new StringGrid(TabSheet2, QStringLiteral("StringGrid1"));
    StringGrid1->setAlign(Align::Client);
    StringGrid1->setColCount(PointGridColumns);
    StringGrid1->setRowCount(ChannelResultRecord::historyLength + 1);
    StringGrid1->setDefaultColWidth(110);
    StringGrid1->setRangeSelect(true);
    StringGrid1->onMouseMove = [this](Qt::KeyboardModifiers shift, int x, int y) { StringGrid1MouseMove(shift, x, y); };
    StringGrid1->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
        StringGrid1DrawCell(c, r, rect, s, p);
    };

    Panel7 = new Panel(TabSheet1, QStringLiteral("Panel7"));
    Panel7->setAlign(Align::Top);
    Panel7->setHeight(22);
    Panel7->setCaption(QStringLiteral("Result Summary Grid"));
    StringGrid2 = new StringGrid(TabSheet1, QStringLiteral("StringGrid2"));
    StringGrid2->setAlign(Align::Client);
    StringGrid2->setColCount(SummaryColumns);
    StringGrid2->setRowCount(summaryRows + 1);
    StringGrid2->setDefaultColWidth(150);
    StringGrid2->setRowSelect(true);

    OpenDialog1.title = QStringLiteral("Open Temperature Data File");
    OpenDialog1.filter = QStringLiteral("Quorvel Temperature Data (*.qrx)");
    OpenDialog1.defaultExt = QStringLiteral("qrx");
}

void TViewerForm::FormCreate()
{
    setColor(FormColour);
    Panel7->setColor(PanelColour);
    Panel3->setColor(PanelColour);
    setBounds(0, 0, width(), MainForm ? MainForm->childWindowHeight() : height());
    static const int pointHeaders[] = {47, 48, 49, 50, 51, 52, 53};
    for (int col = 1; col <= 7; ++col)
        StringGrid1->setCell(col, 0, dynamicCaption(pointHeaders[col - 1]));
    static const int summaryHeaders[] = {54, 49, 51};
    for (int col = 1; col <= 3; ++col)
        StringGrid2->setCell(col, 0, dynamicCaption(summaryHeaders[col - 1]));
    for (Label* value : {Label1, Label2, Label3})
        value->setCaption(QString());
    PageControl1->setActivePage(TabSheet2);
    BitBtn5Click(this);
}

void TViewerForm::FormShow()
{
    if (MainForm)
        MainForm->sizeToFullView(*this);
}

void TViewerForm::BitBtn1Click(QObject*)
{
    sleepMs(50);
    if (!OpenDialog1.execute())
        return;
    Label14->setCaption(OpenDialog1.fileName);
    LoadResultFile();
    TabControl1->setActivePageIndex(0);
    ShowPointDetails();
}

void TViewerForm::BitBtn5Click(QObject*)
{
    if (!MainForm || !MainForm->tipsShown()) {
        tips_.reset();
        return;
    }
    tips_ = std::make_unique<BalloonTipWindow>();
    const std::pair<int, QWidget*> table[] = {
        {3, BitBtn1}, {4, Panel3}, {5, StringGrid1}, {6, StringGrid2}, {7, TabControl1}};
    for (const auto& [entry, control] : table)
        tips_->addTool(control, BalloonTips[std::size_t(entry)]);
}

void TViewerForm::LoadResultFile()
{
    const QString fileName = OpenDialog1.fileName;
    const FileContents file = readRegularFile(fileName, maxResultFileSize);
    if (!file.ok()) {
        // What was shown stays shown.
        dialogs().error(QStringLiteral("Cannot open ") + fileName + QStringLiteral(": ") + file.error);
        return;
    }
    const QByteArray& bytes = file.bytes;

    // A size that is a multiple of the older record is always the older layout.
    const int olderSize = resultRecordSize(ResultRecordLayout::Older);
    if (bytes.size() % olderSize != 0) {
        ChannelResultRecords current = readChannelResultRecords(bytes, ResultRecordLayout::Current);
        if (!current.truncated) {
            showRecords(std::move(current.records));
            return;
        }
    }
    ChannelResultRecords older = readChannelResultRecords(bytes, ResultRecordLayout::Older);
    const bool unreadable = older.truncated;
    showRecords(std::move(older.records));
    if (unreadable)
        dialogs().error(fileName + QStringLiteral(" is not a temperature data file: its size fits neither "
                                                  "record layout."));
}

void TViewerForm::showRecords(std::vector<ChannelResultRecord> records)
{
    emptyDataRows(StringGrid1);
    emptyDataRows(StringGrid2);
    ViewerRecords = std::move(records);
    while (TabControl1->pageCount() > 0)
        delete TabControl1->page(0);
    for (std::size_t k = 0; k < ViewerRecords.size(); ++k) {
        const ChannelResultRecord& record = ViewerRecords[k];
        (new TabSheet(TabControl1, QStringLiteral("PointTab%1").arg(k + 1)))->setCaption(record.setpoints[0]);
        const int row = int(k) + 1;
        if (row > summaryRows)
            continue;
        StringGrid2->setCell(1, row, record.channelMeans[0]);
        StringGrid2->setCell(2, row, record.referenceMeans[0]);
        StringGrid2->setCell(3, row, record.setpoints[0]);
    }
}

void TViewerForm::TabControl1Change() { ShowPointDetails(); }

void TViewerForm::ShowPointDetails()
{
    const int point = TabControl1->activePageIndex();
    if (ViewerRecords.empty() || point < 0 || point >= int(ViewerRecords.size()))
        return;
    emptyDataRows(StringGrid1);
    const ChannelResultRecord& record = ViewerRecords[std::size_t(point)];
    int row = 1;
    for (std::size_t e = 0; e < std::size_t(ChannelResultRecord::historyLength); ++e) {
        if (record.runStates[e] <= 0)
            continue;
        const QString cells[] = {record.channelReadings[e], record.channelMeans[e], record.referenceReadings[e],
                                 record.referenceMeans[e],  record.setpoints[e],    flagText(record.offsetFlags[e]),
                                 flagText(record.spreadFlags[e]), QString::number(record.runStates[e])};
        for (int col = 1; col < PointGridColumns; ++col)
            StringGrid1->setCell(col, row, cells[col - 1]);
        ++row;
    }
}

void TViewerForm::StringGrid1MouseMove(Qt::KeyboardModifiers, int, int)
{
    const GridRect block = StringGrid1->selection();
    const QString left = QString::number(block.left);
    Label2->setCaption(QStringLiteral("( ") + left + QStringLiteral(",  ") + QString::number(block.top)
                       + QStringLiteral(" )"));
    Label3->setCaption(QStringLiteral("( ") + left + QStringLiteral(",  ") + QString::number(block.bottom)
                       + QStringLiteral(" )"));
    // A reading of 0 (an ice point) is a reading like any other and counts.
    double sum = 0;
    int count = 0;
    for (int row = block.top; row <= block.bottom; ++row) {
        double value = 0;
        if (!parseNumber(StringGrid1->cells(block.left, row), value))
            continue;
        sum += value;
        ++count;
    }
    Label1->setCaption(count > 0 ? formatNumber(QStringLiteral("0.000000"), sum / count)
                                 : formatNumber(QStringLiteral("0.000"), 0));
}

void TViewerForm::StringGrid1DrawCell(int col, int row, const QRect& rect, GridDrawState, QPainter& painter)
{
    if (row == 0) {
        if (col < 1)
            return;
        painter.fillRect(rect, PanelColour);
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, StringGrid1->cells(col, row));
        return;
    }
    painter.fillRect(rect, painter.brush());
    QFont font = painter.font();
    font.setBold(row == 1);
    painter.setFont(font);
    painter.setPen(row == 1 ? QColor(Qt::darkBlue) : QColor(Qt::black));
    StringGrid::drawCellText(painter, rect, StringGrid1->cells(col, row));
}

// The frame's own full-view sizing and its click on BitBtn1 are what FormShow and
// Open File need.
void registerDataViewer() { frameHooks().createDataViewer = [] { return new TViewerForm(); }; }
