#pragma once

#include "forms/mdi_frame.h"

#include <QPointer>
#include <functional>
#include <memory>

class Image;
class InstanceMarker;
class MainMenu;
class MenuItem;
class Panel;
class TAboutBox;
class TDataloggerWindow;
class Timer;
class ToolBar;
class ToolButton;
class QPainter;

// The frame window: every other window of the program is one of its MDI children.
// The start runs in two stages: FormCreate when the frame is built, then the one-shot
// Timer1Timer once the message loop runs, which creates the interface window, the
// backdrop and the datalogger and ends in the interface view.
class TMainForm : public MdiFrame {
public:
    TMainForm();
    ~TMainForm() override;

    // The views, as UpdateResultFileMenu numbers them.
    static constexpr int InterfaceView = 1;
    static constexpr int DataloggerView = 2;
    static constexpr int ViewerView = 3;

    // ---- components
    Panel* Panel2;        // tool-bar panel
    ToolBar* ToolBar2;
    ToolButton* ToolButton6;   // "Interface"
    ToolButton* ToolButton5;   // "Datalogger"
    ToolButton* ToolButton7;   // "Viewer"
    ToolButton* ToolButton8;   // "Clear All"
    ToolButton* ToolButton1;   // "Open Result File"
    ToolButton* ToolButton2;   // "Show Tips" / "Hide Tips"
    Panel* Panel7;        // status panel
    Image* Image15;       // background tile
    Timer* Timer1;        // the start timer

    MainMenu* MainMenu1;
    MenuItem* File1;
    MenuItem* LoadInterface1;
    MenuItem* LoadDefaultInterface1;
    MenuItem* SaveAs1;
    MenuItem* SaveInterface1;
    MenuItem* LoadTestSetup1;
    MenuItem* LoadDefaultTestSetup1;
    MenuItem* SaveDefaultSetup1;
    MenuItem* SaveTestSetup1;
    MenuItem* ClearALLdevicesfromInterface1;
    MenuItem* OpenResultFile1;
    MenuItem* N2;
    MenuItem* RunBuilder1;
    MenuItem* N1;
    MenuItem* Exit1;
    MenuItem* View1;
    MenuItem* Interface1;
    MenuItem* Datalogger1;
    MenuItem* Viewer1;
    MenuItem* About1;
    MenuItem* KelmarHelp1;
    MenuItem* ViewPDFManualPart11;
    MenuItem* ViewPDFManualPart21;
    MenuItem* AboutKelmar1;
    MenuItem* VisittheKelmarwebsite1;

    // ---- start
    void FormCreate();
    void Timer1Timer();

    // ---- views
    void Interface1Click();
    void Datalogger1Click();
    void ToolButton7Click();   // the Viewer view
    void KelmarHelp1Click();
    void UpdateResultFileMenu(int view);

    // ---- Clear All and exit
    // Closes and frees every child but the interface window and the backdrop, without
    // asking; the Clear All commands ask first while a test runs.
    void CloseAllDeviceWindows();
    void FormCloseQuery(bool& canClose);
    void FormClose(CloseAction& action);

    // ---- menu items and tool buttons
    void LoadInterface1Click();
    void LoadDefaultInterface1Click();
    void SaveAs1Click();
    void SaveInterface1Click();
    void LoadTestSetup1Click();
    void LoadDefaultTestSetup1Click();
    void SaveDefaultSetup1Click();
    void SaveTestSetup1Click();
    void ClearALLdevicesfromInterface1Click();
    void OpenResultFile1Click();
    void RunBuilder1Click();
    void Exit1Click();
    void ViewPDFManualPart11Click();
    void ViewPDFManualPart21Click();
    void AboutKelmar1Click();
    void VisittheKelmarwebsite1Click();
    void ToolButton6Click();
    void ToolButton5Click();
    void ToolButton8Click();
    void ToolButton1Click();
    void ToolButton2Click();   // balloon tips on or off

    // Tiles the background picture over canvas, bounded by the frame's client size.
    void PaintTiledBackground(QPainter& canvas);

    // ---- what other windows read of the frame
    // The interface window, once the start timer has created it.
    Form* interfaceWindow() const { return interfaceWindow_; }
    Form* backdrop() const { return backdrop_; }
    // Height a full-view child gets: client height less tool bar, status panel and 4.
    int childWindowHeight() const;
    // The width the child windows may take: the full view's width.
    int childAreaWidth() const;
    // Gives a child the full view: left 0, the frame's client width less 4, the child height.
    void sizeToFullView(Form& child) const;
    // Every window the application owns, in the order of its creation (the frame, the
    // shared dialogs, then the children): the order translation files are applied in.
    QList<QWidget*> applicationWindows() const;
    // True while ToolButton2 reads the "Hide Tips" text.
    bool tipsShown() const;

    // Shows the About box modally; tests replace it, so no box blocks them.
    std::function<void(TAboutBox& box)> runAboutBox;

private:
    void buildToolBar();
    void buildMenu();
    TDataloggerWindow* firstDatalogger() const;
    void installInstrumentWindowHost();
    void loadTranslationFiles();
    // The interface window takes the child height of the frame as it now is.
    void fitInterfaceWindowHeight();

    QPointer<Form> interfaceWindow_;
    QPointer<Form> backdrop_;
    std::unique_ptr<InstanceMarker> marker_;
};

extern TMainForm* MainForm;

// The program's name as the frame and the About box show it, and that of its companion.
inline const QString ProgramTitle = QStringLiteral("Dravenor Norvick");
inline const QString BuilderDisplayName = QStringLiteral("Norvick Builder");
// Class of the marker by which other programs find this one, and that of the companion.
inline const QString KelmarMarkerClass = QStringLiteral("TQUORVEL_KELMAR_IS_RUNNING");
inline const QString BuilderMarkerClass = QStringLiteral("TQUORVEL_BUILDER_IS_RUNNING");
// The companion program, beside our executable.
inline const QString BuilderExecutableName = QStringLiteral("Builder");
// The vendor's site the Help menu offers; the reserved ".example" domain, so the item
// never sends anyone to a site that is not ours.
inline const QString WebsiteAddress = QStringLiteral("https://www.dravenor.example/");
