#include "logger/video_window.h"

#include "devices/common/frames/instrument_window_host.h"
#include "devices/window_class_registration.h"
#include "forms/bevel.h"
#include "forms/button.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/page_control.h"
#include "forms/paint_box.h"
#include "forms/panel.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "interface/device_registry.h"
#include "logger/datalogger_page_parts.h"
#include "logger/datalogger_window.h"
#include "logger/screen_capture.h"
#include "platform/app_paths.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/jpeg_file.h"
#include "platform/number_text.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>

namespace {

const QString CaptureOff = QStringLiteral("Capture OFF");
const QString Ready = QStringLiteral("READY");
const QString LastCapture = QStringLiteral("Last Capture");

// Hourglass for the time of a scope; put back whatever happens.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

TDataloggerWindow* datalogger()
{
    MdiFrame* frame = mdiFrame();
    return frame ? dynamic_cast<TDataloggerWindow*>(frame->findChildByCaption(DataloggerCaption)) : nullptr;
}

// A still stretched over the area; a still whose file has gone shows as missing
// rather than stopping the painting.
void drawStill(QPainter& painter, const QRect& area, const QString& fileName)
{
    const QImage still = readJpegFile(fileName);
    if (!still.isNull()) {
        painter.fillRect(area, Qt::white);
        painter.drawImage(area, still);
        return;
    }
    painter.fillRect(area, Qt::lightGray);
    painter.setPen(Qt::darkGray);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("File missing"));
}

} // namespace

QString webcamStillFileName(const QString& base, double dayCount)
{
    return base + formatDateTime(QStringLiteral("yyyy_mmmm_dd_hh_nn_ss"), dayCount) + QStringLiteral(".jpg");
}

QString uniqueStillFileName(const QString& name, const QStringList& taken)
{
    const auto free = [&taken](const QString& candidate) {
        return !taken.contains(candidate) && !QFileInfo::exists(candidate);
    };
    if (free(name))
        return name;
    const QString stem = name.chopped(QStringLiteral(".jpg").size());
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1).jpg").arg(n);
        if (free(candidate))
            return candidate;
    }
}

int thumbnailRowCount(int stills)
{
    return stills % 3 != 0 || stills <= 4 ? stills / 3 + 1 : stills / 3;
}

TVideoWindow::TVideoWindow()
    : Form(QStringLiteral("TVideoWindow"))
{
    setBorderless(true);
    buildWindow();
    onClose = [this](CloseAction& action) { FormClose(action); };
    FormCreate();
}

TVideoWindow::~TVideoWindow() = default;

void TVideoWindow::buildWindow()
{
    Panel2 = new Panel(this, QStringLiteral("Panel2"));
    Panel2->setAlign(Align::Bottom);
    Panel2->setHeight(66);
    Label3 = makeLabel(Panel2, QStringLiteral("Label3"), QStringLiteral("Next Update:"), 8, 8);
    CamLabel = makeLabel(Panel2, QStringLiteral("CamLabel"), QString(), 90, 8);
    const auto button = [this](const QString& name, const QString& caption, int left) {
        auto* b = new Button(Panel2, name);
        b->setCaption(caption);
        b->setBounds(left, 32, 80, 26);
        return b;
    };
    Button1 = button(QStringLiteral("Button1"), QStringLiteral("Start"), 8);
    Button1->onClick = [this] { Button1Click(Button1); };
    CaptureButton = button(QStringLiteral("CaptureButton"), QStringLiteral("Capture"), 96);
    CaptureButton->onClick = [this] { CaptureButtonClick(CaptureButton); };
    Button3 = button(QStringLiteral("Button3"), QStringLiteral("Remove"), 184);
    Button3->onClick = [this] { Button3Click(Button3); };

    PageControl1 = new PageControl(this, QStringLiteral("PageControl1"));
    PageControl1->setAlign(Align::Client);
    TabSheet1 = new TabSheet(PageControl1, QStringLiteral("TabSheet1"));
    TabSheet1->setCaption(QStringLiteral("Interface"));
    TabSheet2 = new TabSheet(PageControl1, QStringLiteral("TabSheet2"));
    TabSheet2->setCaption(QStringLiteral("Images"));

    Label1 = makeLabel(TabSheet1, QStringLiteral("Label1"), QStringLiteral("Live"), 12, 6);
    Bevel1 = new Bevel(TabSheet1, QStringLiteral("Bevel1"));
    Bevel1->setBounds(10, 24, 275, 217);
    Panel1 = new Panel(TabSheet1, QStringLiteral("Panel1"));
    Panel1->setBounds(14, 28, 267, 209);
    Panel1->setCaption(QStringLiteral("Click Start Button To Activate"));
    Image1 = new Image(TabSheet1, QStringLiteral("Image1"));
    Image1->setBounds(10, 250, 333, 245);
    Label2 = makeLabel(TabSheet1, QStringLiteral("Label2"), LastCapture, 12, 498);

    DrawGrid1 = new DrawGrid(TabSheet2, QStringLiteral("DrawGrid1"));
    DrawGrid1->setFixedRows(0);
    DrawGrid1->setFixedCols(0);
    DrawGrid1->setColCount(3);
    DrawGrid1->setRowCount(1);
    DrawGrid1->setBounds(8, 8, 340, 260);
    DrawGrid1->viewport()->setCursor(Qt::PointingHandCursor);
    DrawGrid1->onDrawCell = [this](int c, int r, const QRect& rect, GridDrawState s, QPainter& p) {
        DrawGrid1DrawCell(c, r, rect, s, p);
    };
    DrawGrid1->onSelectCell = [this](int c, int r, bool& canSelect) { DrawGrid1SelectCell(c, r, canSelect); };
    PaintBox1 = new PaintBox(TabSheet2, QStringLiteral("PaintBox1"));
    PaintBox1->setBounds(8, 276, 333, 245);
    PaintBox1->onPaint = [this](QPainter& p) { PaintBox1Paint(p); };

    Timer1 = new Timer(this, QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    Timer1->setEnabled(false);
}

void TVideoWindow::FormCreate()
{
    StillFileNames.clear();
    SelectedRow = 0;
    SelectedCol = 0;
    CamLabel->setCaption(CaptureOff);
    const InstrumentWindowHost& host = instrumentWindowHost();
    if (host.formColour)
        setColor(host.formColour());
    setBounds(host.interfaceWindowWidth ? host.interfaceWindowWidth() + 1 : 0, 0, designedClientWidth,
              host.childWindowHeight ? host.childWindowHeight() : 600);
    DrawGrid1->setDefaultColWidth(Image1->width() / 4);
    DrawGrid1->setDefaultRowHeight(Image1->height() / 4);
    DrawGrid1->setRow(0);
    DrawGrid1->setCol(0);
    show();
}

// The camera goes with the window, which a later node connects anew. It is not
// let go here: the window may be closing from inside the camera's own wait.
void TVideoWindow::FormClose(CloseAction& action)
{
    if (instrumentWindowHost().deleteOwnTreeNode)
        instrumentWindowHost().deleteOwnTreeNode(*this);
    action = CloseAction::Free;
}

void TVideoWindow::Button1Click(QObject*)
{
    StillFileNames.clear();
    SelectedRow = 0;
    SelectedCol = 0;
    CaptureSnapshot();
}

void TVideoWindow::CaptureButtonClick(QObject*) { CaptureSnapshot(); }

void TVideoWindow::Button3Click(QObject*)
{
    if (dialogs().question(MessageTexts[15].current, {DialogButton::Yes, DialogButton::No}) == DialogButton::Yes)
        close();
}

bool TVideoWindow::capturing() const
{
    const QString status = CamLabel->caption();
    return status.contains(LastCapture) || status.contains(Ready);
}

bool TVideoWindow::connectCamera()
{
    QString reason;
    {
        BusyCursor busy;
        CamLabel->setCaption(QStringLiteral("Please wait for the camera to load"));
        CamLabel->repaint();
        camera_ = createCamera();
        livePicture_ = new Image(Panel1, QStringLiteral("Video"));
        livePicture_->setAlign(Align::Client);
        livePicture_->setStretch(true);
        livePicture_->show();
        QPointer<TVideoWindow> alive(this);
        camera_->onFrame = [alive](const QImage& frame) {
            if (alive)
                alive->showLivePicture(frame);
        };
        if (camera_->open(&reason))
            return true;
    }
    forgetCamera(reason);
    dialogs().information(QStringLiteral("Can't create video window!\n") + reason);
    return false;
}

// Without a camera the window says why and takes no stills at completed points
// until a Start or Capture connects one.
void TVideoWindow::forgetCamera(const QString& reason)
{
    camera_.reset();
    delete livePicture_;
    livePicture_ = nullptr;
    CamLabel->setCaption(QStringLiteral("No camera: ") + reason);
}

void TVideoWindow::showLivePicture(const QImage& frame)
{
    if (livePicture_)
        livePicture_->setPicture(QPixmap::fromImage(frame));
}

void TVideoWindow::CaptureSnapshot()
{
    if (!camera_ && !connectCamera())
        return;
    CamLabel->setCaption(Ready);

    TDataloggerWindow* logger = datalogger();
    const double now = Clock::now();
    QString base = logger ? logger->StoreFileBase : QString();
    QString reference = logger ? logger->PointReferenceText : QString();
    if (logger)
        logger->LastPointTime = now;
    if (base.isEmpty()) {
        base = besideExecutable(QStringLiteral("TEST"));
        reference = QStringLiteral("None");
        if (logger)
            logger->PointReferenceText = reference;
    }
    const QString name = uniqueStillFileName(webcamStillFileName(base, now), StillFileNames);
    LastStillName = name;

    QString reason;
    bool cameraFailed = false;
    {
        BusyCursor busy;
        const QImage frame = camera_->grabFrame(&reason);
        cameraFailed = frame.isNull();
        if (!cameraFailed)
            writeJpegFile(frame, name, rawStillQuality, &reason);
    }
    const QImage still = cameraFailed ? QImage() : readJpegFile(name, &reason);
    if (still.isNull()) {
        if (cameraFailed)
            forgetCamera(reason);
        dialogs().information(QStringLiteral("Error creating ") + name + QStringLiteral("\n") + reason);
        return;
    }

    const QImage picture = stamped(still, screenCaptureBanner(now, reference));
    Image1->setPicture(QPixmap::fromImage(picture));
    if (!writeJpegFile(picture, name, stampedStillQuality, &reason)) {
        dialogs().information(QStringLiteral("Error creating ") + name + QStringLiteral("\n") + reason);
        return;
    }

    StillFileNames << name;
    DrawGrid1->setRowCount(thumbnailRowCount(int(StillFileNames.size())));
    DrawGrid1->invalidate();
    CamLabel->setCaption(LastCapture + QStringLiteral(": ") + timeText(Clock::now()));
}

// The still drawn over the last one at the size of the last-still picture, a larger
// camera picture made to fit whole, with the stamp in its top-left corner.
QImage TVideoWindow::stamped(const QImage& still, const QString& stamp) const
{
    const QSize size(Image1->width(), Image1->height());
    QImage picture = Image1->picture().isNull() ? QImage() : Image1->picture().toImage();
    if (picture.size() != size) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
    }
    const QImage fitted = still.width() > size.width() || still.height() > size.height()
                              ? still.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : still;
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, fitted);
    }
    stampScreenCaptureBanner(picture, stamp, stampPointSize);
    return picture;
}

void TVideoWindow::DrawGrid1DrawCell(int col, int row, const QRect& rect, GridDrawState, QPainter& painter)
{
    const int index = 3 * row + col;
    if (index < StillFileNames.size())
        drawStill(painter, rect, StillFileNames[index]);
}

void TVideoWindow::DrawGrid1SelectCell(int col, int row, bool&)
{
    SelectedRow = row;
    SelectedCol = col;
    PaintBox1->invalidate();
}

void TVideoWindow::PaintBox1Paint(QPainter& painter)
{
    const int index = 3 * SelectedRow + SelectedCol;
    if (index < StillFileNames.size())
        drawStill(painter, PaintBox1->rect(), StillFileNames[index]);
}

REGISTER_WINDOW_CLASS(TVideoWindow)
