#include "app/main_form.h"

#include "app/about_box.h"
#include "app/frame_hooks.h"
#include "app/help_html_window.h"
#include "app/no_devices.h"
#include "app/running_test_guard.h"
#include "app/tips_switch.h"
#include "app/translation_files.h"
#include "devices/common/frames/instrument_window_host.h"
#include "forms/image.h"
#include "forms/main_menu.h"
#include "forms/menu_item.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "forms/tool_bar.h"
#include "forms/tool_button.h"
#include "interface/device_registry.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"
#include "platform/instance_marker.h"
#include "platform/shell.h"
#include "services/frame_state.h"
#include "services/screen_width.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QBitmap>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <algorithm>

TMainForm* MainForm = nullptr;

namespace {

const QString HelpCaption = QStringLiteral("HelpHTMLWindow");

QFont frameFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    return font;
}

// The tool bar's pictures, 30 x 20, in the order of the buttons.
QIcon toolBarImage(int index)
{
    QPixmap picture(30, 20);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 100), 1.5));
    switch (index) {
    case 0: // Interface: a PC with a port tree
        p.setBrush(QColor(128, 176, 236));
        p.drawRect(3, 3, 14, 10);
        p.drawLine(10, 13, 10, 17);
        p.drawLine(10, 15, 26, 15);
        p.drawLine(22, 6, 22, 15);
        p.drawEllipse(QPointF(22, 5), 2.5, 2.5);
        break;
    case 1: // Datalogger: a trace on a grid
        p.setBrush(Qt::white);
        p.drawRect(3, 2, 24, 16);
        p.setPen(QPen(QColor(200, 40, 40), 1.5));
        p.drawPolyline(QPolygon({QPoint(5, 14), QPoint(11, 9), QPoint(16, 12), QPoint(25, 4)}));
        break;
    case 2: // Viewer: a document with a magnifier
        p.setBrush(Qt::white);
        p.drawRect(5, 2, 13, 16);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(19, 10), 4.5, 4.5);
        p.drawLine(22, 13, 27, 18);
        break;
    case 3: // Clear All: a cross
        p.setPen(QPen(QColor(190, 30, 30), 3));
        p.drawLine(9, 4, 21, 16);
        p.drawLine(21, 4, 9, 16);
        break;
    case 4: // Open Result File: an open folder
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygon({QPoint(3, 5), QPoint(11, 5), QPoint(13, 7), QPoint(25, 7), QPoint(25, 17), QPoint(3, 17)}));
        break;
    default: // Tips: a speech balloon
        p.setBrush(QColor(255, 255, 210));
        p.drawRoundedRect(4, 2, 22, 12, 4, 4);
        p.drawPolygon(QPolygon({QPoint(9, 14), QPoint(14, 14), QPoint(8, 19)}));
        p.drawText(QRect(4, 2, 22, 12), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    return QIcon(picture);
}

// The background tile, 38 x 29; its bottom-left colour is the transparent one.
QPixmap backgroundTile()
{
    QPixmap tile(38, 29);
    tile.fill(QColor(255, 0, 255));
    QPainter p(&tile);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 228, 246));
    p.drawEllipse(QPointF(10, 8), 3, 3);
    p.drawEllipse(QPointF(29, 22), 3, 3);
    p.setBrush(QColor(236, 242, 250));
    p.drawEllipse(QPointF(29, 8), 2, 2);
    p.drawEllipse(QPointF(10, 22), 2, 2);
    return tile;
}

QList<QPointer<Form>> guarded(const QList<Form*>& windows)
{
    QList<QPointer<Form>> result;
    for (Form* window : windows)
        result.append(window);
    return result;
}

// Closes the form, as its own close does, and frees it whatever its close handler decided.
void closeAndFree(Form* window)
{
    QPointer<Form> alive(window);
    window->close();
    delete alive.data();
}

} // namespace

TMainForm::TMainForm()
    : MdiFrame(QStringLiteral("TMainForm"))
{
    MainForm = this;
    setFont(frameFont());

    buildMenu();
    // Placed again now that it has items: an empty bar is measured with no height.
    setMainMenu(MainMenu1);

    Panel2 = new Panel(this, QStringLiteral("Panel2"));
    Panel2->setAlign(Align::Top);
    Panel2->setHeight(34);
    Panel2->setBevelOuter(BevelKind::Lowered);
    buildToolBar();

    Panel7 = new Panel(this, QStringLiteral("Panel7"));
    Panel7->setAlign(Align::Bottom);
    Panel7->setHeight(26);
    Panel7->setBevelOuter(BevelKind::Lowered);
    Panel7->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Image15 = new Image(this, QStringLiteral("Image15"));
    Image15->setAutoSize(true);
    Image15->setPicture(backgroundTile());
    keepHidden(Image15);

    Timer1 = new Timer(this, QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(200);
    Timer1->onTimer = [this] { Timer1Timer(); };

    runAboutBox = [](TAboutBox& box) { box.showModal(); };
    onCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    onClose = [this](CloseAction& action) { FormClose(action); };
    // The window manager may maximise the frame after the interface window took its
    // height, or the user may resize it later: the interface window follows, so the foot of
    // its palette never lies under the status panel.
    onResize = [this] { fitInterfaceWindowHeight(); };

    FormCreate();
}

void TMainForm::fitInterfaceWindowHeight()
{
    if (interfaceWindow_ && interfaceWindow_->height() != childWindowHeight())
        interfaceWindow_->setHeight(childWindowHeight());
}

TMainForm::~TMainForm()
{
    Timer1->setEnabled(false);
    // The children go before the frame's parts they read while closing.
    while (!mdiChildren().isEmpty())
        delete mdiChildren().first();
    instrumentWindowHost() = {};
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::buildToolBar()
{
    ToolBar2 = new ToolBar(Panel2, QStringLiteral("ToolBar2"));
    ToolBar2->setAlign(Align::Client);
    ToolBar2->setButtonSize(129, 26);
    const auto button = [this](const char* name, const char* caption, int image, void (TMainForm::*handler)()) {
        auto* b = new ToolButton(ToolBar2, QString::fromLatin1(name));
        b->setCaption(QString::fromLatin1(caption));
        b->setImage(toolBarImage(image));
        b->setIconSize(QSize(30, 20));
        b->onClick = [this, handler] { (this->*handler)(); };
        return b;
    };
    ToolButton6 = button("ToolButton6", "Interface", 0, &TMainForm::ToolButton6Click);
    ToolButton5 = button("ToolButton5", "Datalogger", 1, &TMainForm::ToolButton5Click);
    ToolButton7 = button("ToolButton7", "Viewer", 2, &TMainForm::ToolButton7Click);
    ToolButton8 = button("ToolButton8", "Clear All", 3, &TMainForm::ToolButton8Click);
    ToolButton1 = button("ToolButton1", "Open Result File", 4, &TMainForm::ToolButton1Click);
    ToolButton2 = button("ToolButton2", "Show Tips", 5, &TMainForm::ToolButton2Click);
    ToolBar2->arrange();
}

void TMainForm::buildMenu()
{
    MainMenu1 = new MainMenu(this, QStringLiteral("MainMenu1"));
    const auto item = [this](QObject* parent, const char* name, const char* caption,
                             void (TMainForm::*handler)() = nullptr) {
        auto* made = new MenuItem(parent, QString::fromLatin1(name));
        made->setCaption(QString::fromUtf8(caption));
        if (handler)
            made->onClick = [this, handler] { (this->*handler)(); };
        return made;
    };
    File1 = item(MainMenu1, "File1", "&File");
    LoadInterface1 = item(File1, "LoadInterface1", "&Load Interface", &TMainForm::LoadInterface1Click);
    LoadDefaultInterface1 = item(File1, "LoadDefaultInterface1", "Load &Default Interface",
                                 &TMainForm::LoadDefaultInterface1Click);
    SaveAs1 = item(File1, "SaveAs1", "Save &As Default Interface", &TMainForm::SaveAs1Click);
    SaveInterface1 = item(File1, "SaveInterface1", "Sa&ve Interface", &TMainForm::SaveInterface1Click);
    LoadTestSetup1 = item(File1, "LoadTestSetup1", "L&oad Test Setup", &TMainForm::LoadTestSetup1Click);
    LoadDefaultTestSetup1 = item(File1, "LoadDefaultTestSetup1", "Load De&fault Test Setup",
                                 &TMainForm::LoadDefaultTestSetup1Click);
    SaveDefaultSetup1 = item(File1, "SaveDefaultSetup1", "Save as Default &Test Setup",
                             &TMainForm::SaveDefaultSetup1Click);
    SaveTestSetup1 = item(File1, "SaveTestSetup1", "Save T&est Setup", &TMainForm::SaveTestSetup1Click);
    ClearALLdevicesfromInterface1 = item(File1, "ClearALLdevicesfromInterface1", "&Clear ALL Devices from Interface",
                                         &TMainForm::ClearALLdevicesfromInterface1Click);
    OpenResultFile1 = item(File1, "OpenResultFile1", "Open &Result File", &TMainForm::OpenResultFile1Click);
    N2 = item(File1, "N2", "-");
    RunBuilder1 = item(File1, "RunBuilder1", "Run &Builder", &TMainForm::RunBuilder1Click);
    N1 = item(File1, "N1", "-");
    Exit1 = item(File1, "Exit1", "E&xit", &TMainForm::Exit1Click);

    View1 = item(MainMenu1, "View1", "&View");
    Interface1 = item(View1, "Interface1", "&Interface", &TMainForm::Interface1Click);
    Datalogger1 = item(View1, "Datalogger1", "&Datalogger", &TMainForm::Datalogger1Click);
    Viewer1 = item(View1, "Viewer1", "&Viewer", &TMainForm::ToolButton7Click);

    About1 = item(MainMenu1, "About1", "&Help");
    KelmarHelp1 = item(About1, "KelmarHelp1", "&Kelmar Help", &TMainForm::KelmarHelp1Click);
    ViewPDFManualPart11 = item(About1, "ViewPDFManualPart11", "View PDF Manual Part 1",
                               &TMainForm::ViewPDFManualPart11Click);
    ViewPDFManualPart21 = item(About1, "ViewPDFManualPart21", "View PDF Manual Part 2",
                               &TMainForm::ViewPDFManualPart21Click);
    AboutKelmar1 = item(About1, "AboutKelmar1", "About Kelmar", &TMainForm::AboutKelmar1Click);
    VisittheKelmarwebsite1 = item(About1, "VisittheKelmarwebsite1", "&Visit the Kelmar website",
                                  &TMainForm::VisittheKelmarwebsite1Click);
}

// ---------------------------------------------------------------- start

void TMainForm::FormCreate()
{
    setColor(FormColour);
    AppClosing = false;

    ClearTextTables();
    // Messages first, so a box shown while the captions are read has its text.
    InitMessageTexts();
    InitDynamicCaptions();
    LoadDynamicCaptions();
    InitBalloonTipTexts();
    InitPropertyCaptions();

    marker_ = std::make_unique<InstanceMarker>(KelmarMarkerClass);
    LinkEnabled = false;

    setCaption(ProgramTitle);
    QGuiApplication::setApplicationDisplayName(ProgramTitle);
    VisittheKelmarwebsite1->setCaption(WebsiteAddress);
    MainTitle = caption();
    RunBuilder1->setCaption(QStringLiteral("Run ") + BuilderDisplayName);
    KelmarHelp1->setCaption(caption() + QStringLiteral(" Help"));
    AboutKelmar1->setCaption(QStringLiteral("About ") + caption());

    installInstrumentWindowHost();
    Timer1->setEnabled(true);
    ViewerOpened = false;
    UpdateResultFileMenu(InterfaceView);
}

void TMainForm::Timer1Timer()
{
    Timer1->setEnabled(false);
    if (!interfaceWindow_ && frameHooks().createInterfaceWindow)
        interfaceWindow_ = frameHooks().createInterfaceWindow();
    if (interfaceWindow_) {
        interfaceWindow_->show();
        fitInterfaceWindowHeight();
    }

    auto* backdrop = new TNoDevices();
    backdrop_ = backdrop;
    const int backdropWidth = backdrop->width();
    if (interfaceWindow_) {
        interfaceWindow_->setWidth(screenWidth() - backdropWidth - 50);
        backdrop->setLeft(interfaceWindow_->width() + 1);
    }

    InitMessageTexts();
    loadTranslationFiles();
    ToolButton2->setCaption(DynamicCaptions[4].current);

    Datalogger1Click();
    Interface1Click();
}

void TMainForm::installInstrumentWindowHost()
{
    InstrumentWindowHost& host = instrumentWindowHost();
    host.tipsShown = [] { return MainForm && MainForm->tipsShown(); };
    host.interfaceWindowWidth = [] {
        return MainForm && MainForm->interfaceWindow() ? MainForm->interfaceWindow()->width() : 0;
    };
    host.childWindowHeight = [] { return MainForm ? MainForm->childWindowHeight() : 0; };
    host.childAreaWidth = [] { return MainForm ? MainForm->childAreaWidth() : 0; };
    host.formColour = [] { return FormColour; };
    host.panelColour = [] { return PanelColour; };
    host.showStatusHint = [](const QString& text) {
        if (MainForm)
            MainForm->Panel7->setCaption(text);
    };
}

void TMainForm::loadTranslationFiles()
{
    LoadTranslationFiles(applicationWindows());
}

// ---------------------------------------------------------------- views

void TMainForm::Datalogger1Click()
{
    UpdateResultFileMenu(DataloggerView);
    if (Form* existing = findChildByCaption(DataloggerCaption)) {
        auto* datalogger = dynamic_cast<TDataloggerWindow*>(existing);
        QPointer<Form> alive(existing);
        if (datalogger)
            datalogger->CollectDeviceReadings();
        if (!alive)
            return;
        existing->bringToFront();
        if (datalogger)
            datalogger->FormShow();
        return;
    }
    QPointer<TDataloggerWindow> datalogger = new TDataloggerWindow();
    loadTranslationFiles();
    if (!datalogger)
        return;
    datalogger->Panel14->setCaption(DynamicCaptions[9].current);
    datalogger->Panel15->setCaption(DynamicCaptions[8].current);
    datalogger->CollectDeviceReadings();
    if (!datalogger)
        return;
    datalogger->PageControl3->setActivePage(datalogger->TabSheet9);
    datalogger->show();
    // Shown as a child window at its creation, which gives it the full view.
    datalogger->FormShow();
}

void TMainForm::ToolButton7Click()
{
    Panel7->setCaption(DataViewerCaption);
    FrameHooks& hooks = frameHooks();
    if (Form* viewer = findChildByCaption(DataViewerCaption)) {
        viewer->bringToFront();
        if (hooks.showDataViewer)
            hooks.showDataViewer(*viewer);
        UpdateResultFileMenu(ViewerView);
        return;
    }
    if (!hooks.createDataViewer)
        return;
    QPointer<Form> viewer = hooks.createDataViewer();
    loadTranslationFiles();
    ViewerOpened = true;
    UpdateResultFileMenu(ViewerView);
    if (viewer)
        viewer->show();
}

void TMainForm::KelmarHelp1Click()
{
    if (Form* existing = findChildByCaption(HelpCaption)) {
        existing->bringToFront();
        if (auto* help = dynamic_cast<THelpHTMLWindow*>(existing))
            help->FormShow();
        else
            sizeToFullView(*existing);
        return;
    }
    (new THelpHTMLWindow())->show();
}

void TMainForm::Interface1Click()
{
    for (const QPointer<Form>& child : guarded(mdiChildren())) {
        auto* datalogger = dynamic_cast<TDataloggerWindow*>(child.data());
        if (datalogger && datalogger->Timer1->enabled())
            dialogs().warning(MessageTexts[0].current);
    }
    UpdateResultFileMenu(InterfaceView);
    for (const QPointer<Form>& child : guarded(mdiChildren())) {
        if (!child)
            continue;
        const QString caption = child->caption();
        if (caption == DataloggerCaption || caption == DataViewerCaption || caption == HelpCaption) {
            child->setWidth(50);
            child->sendToBack();
        }
    }
    if (interfaceWindow_) {
        interfaceWindow_->show();
        fitInterfaceWindowHeight();
    }
}

void TMainForm::UpdateResultFileMenu(int view)
{
    const bool offered = view == ViewerView && ViewerOpened;
    OpenResultFile1->setVisible(offered);
    ToolButton1->setEnabled(offered);
}

// ---------------------------------------------------------------- Clear All and exit

void TMainForm::CloseAllDeviceWindows()
{
    QList<QPointer<Form>> walk = guarded(mdiChildren());
    std::reverse(walk.begin(), walk.end());
    for (const QPointer<Form>& child : walk) {
        if (!child || child->caption() == InterfaceWindowCaption || child->caption() == BackdropCaption)
            continue;
        closeAndFree(child);
    }
}

void TMainForm::FormCloseQuery(bool& canClose)
{
    canClose = dialogs().question(MessageTexts[4].current, {DialogButton::Yes, DialogButton::No})
               == DialogButton::Yes;
    if (!canClose)
        return;
    AppClosing = true;
    // The datalogger goes last, so instrument windows closing hand their last readings to it.
    for (bool dataloggers : {false, true}) {
        QList<QPointer<Form>> walk = guarded(mdiChildren());
        std::reverse(walk.begin(), walk.end());
        for (const QPointer<Form>& child : walk) {
            if (child && (child->caption() == DataloggerCaption) == dataloggers)
                child->close();
        }
    }
}

void TMainForm::FormClose(CloseAction&)
{
    // Not quit(): that asks every window to close again, and the frame is closing already.
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- menu items and tool buttons

void TMainForm::LoadInterface1Click()
{
    if (interfaceWindow_ && frameHooks().loadInterface)
        frameHooks().loadInterface(*interfaceWindow_);
}

void TMainForm::LoadDefaultInterface1Click()
{
    if (interfaceWindow_ && frameHooks().loadDefaultInterface)
        frameHooks().loadDefaultInterface(*interfaceWindow_);
}

void TMainForm::SaveAs1Click()
{
    if (interfaceWindow_ && frameHooks().saveDefaultInterface)
        frameHooks().saveDefaultInterface(*interfaceWindow_);
}

void TMainForm::SaveInterface1Click()
{
    if (interfaceWindow_ && frameHooks().saveInterface)
        frameHooks().saveInterface(*interfaceWindow_);
}

TDataloggerWindow* TMainForm::firstDatalogger() const
{
    return dynamic_cast<TDataloggerWindow*>(findChildByCaption(DataloggerCaption));
}

void TMainForm::LoadTestSetup1Click()
{
    if (TDataloggerWindow* datalogger = firstDatalogger())
        datalogger->LoadTestSetupDialog();
}

void TMainForm::LoadDefaultTestSetup1Click()
{
    if (TDataloggerWindow* datalogger = firstDatalogger())
        datalogger->LoadDefaultTestSetup();
}

void TMainForm::SaveDefaultSetup1Click()
{
    if (TDataloggerWindow* datalogger = firstDatalogger())
        datalogger->SaveDefaultTestSetup();
}

void TMainForm::SaveTestSetup1Click()
{
    if (TDataloggerWindow* datalogger = firstDatalogger())
        datalogger->SaveTestSetupDialog();
}

void TMainForm::ViewPDFManualPart11Click()
{
    if (TDataloggerWindow* datalogger = firstDatalogger())
        datalogger->OpenInterfaceHandbook();
}

void TMainForm::ViewPDFManualPart21Click()
{
    if (TDataloggerWindow* datalogger = firstDatalogger())
        datalogger->OpenBuilderHandbook();
}

void TMainForm::ClearALLdevicesfromInterface1Click()
{
    if (ConfirmDiscardRunningTest())
        CloseAllDeviceWindows();
}

void TMainForm::OpenResultFile1Click()
{
    for (const QPointer<Form>& child : guarded(mdiChildren())) {
        if (child && child->caption() == DataViewerCaption && frameHooks().openResultFile)
            frameHooks().openResultFile(*child);
    }
}

void TMainForm::RunBuilder1Click()
{
    if (markerExists(BuilderMarkerClass)) {
        dialogs().information(BuilderDisplayName + QStringLiteral(" is already running."));
        return;
    }
    const QString program = besideExecutable(BuilderExecutableName);
    if (!shell().startProgram(program))
        dialogs().information(BuilderDisplayName + QStringLiteral(" could not be started: ")
                              + QDir::toNativeSeparators(program) + QStringLiteral(" is missing or cannot be run."));
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::AboutKelmar1Click()
{
    TAboutBox box;
    if (runAboutBox)
        runAboutBox(box);
}

void TMainForm::VisittheKelmarwebsite1Click()
{
    // Without a browser the item would seem to do nothing at all.
    const QString address = VisittheKelmarwebsite1->caption();
    if (!shell().openDocument(address))
        dialogs().information(QStringLiteral("The web site ") + address
                              + QStringLiteral(" could not be opened: no web browser could be started on this computer."));
}

void TMainForm::ToolButton6Click()
{
    Panel7->setCaption(QString());
    Interface1Click();
}

void TMainForm::ToolButton5Click()
{
    Panel7->setCaption(QString());
    Datalogger1Click();
}

void TMainForm::ToolButton8Click()
{
    ClearALLdevicesfromInterface1Click();
}

void TMainForm::ToolButton1Click()
{
    OpenResultFile1Click();
}

void TMainForm::ToolButton2Click()
{
    if (ToolButton2->caption() != DynamicCaptions[4].current)
        ToolButton2->setCaption(DynamicCaptions[4].current);
    else
        ToolButton2->setCaption(DynamicCaptions[3].current);
    switchWindowTips(mdiChildren(), deviceRegistry());
}

// ---------------------------------------------------------------- services

void TMainForm::PaintTiledBackground(QPainter& canvas)
{
    QPixmap tile = Image15->picture();
    if (tile.isNull())
        return;
    const QImage image = tile.toImage();
    tile.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    for (int x = 0; x < clientWidth(); x += tile.width()) {
        for (int y = 0; y < clientHeight(); y += tile.height())
            canvas.drawPixmap(x, y, tile);
    }
}

int TMainForm::childWindowHeight() const
{
    return clientHeight() - Panel2->height() - Panel7->height() - 4;
}

int TMainForm::childAreaWidth() const
{
    return clientWidth() - 4;
}

void TMainForm::sizeToFullView(Form& child) const
{
    child.setBounds(0, child.top(), childAreaWidth(), childWindowHeight());
}

QList<QWidget*> TMainForm::applicationWindows() const
{
    QList<Form*> forms{const_cast<TMainForm*>(this)};
    for (Form* dialog : std::initializer_list<Form*>{SelectUnitsWindow, SetpointWindow, ResultsFolderWindow}) {
        if (dialog)
            forms.append(dialog);
    }
    forms.append(mdiChildren());
    std::stable_sort(forms.begin(), forms.end(),
                     [](const Form* a, const Form* b) { return a->creationNumber() < b->creationNumber(); });
    return QList<QWidget*>(forms.begin(), forms.end());
}

bool TMainForm::tipsShown() const
{
    return ToolButton2->caption() == DynamicCaptions[3].current;
}
