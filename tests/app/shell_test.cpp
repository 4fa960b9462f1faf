/*
 * Follows the frame through a session: creation, the timed start, the change between views, Clear
 * All, loading an interface file and exit. The fixture has the frame ready, and start() then
 * brings the interface window, the backdrop and the datalogger. Tests that need another screen
 * width, translation files or a clean set of doubles end the program, change the setting and start
 * it again, because it takes effect during the start. Children are compared front first, and an
 * enabled Timer1 on the datalogger stands for a running test.
 */
#include "shell_test_support.h"

#include "app/no_devices.h"
#include "app/translation_files.h"
#include "devices/common/frames/instrument_window_host.h"
#include "forms/image.h"
#include "forms/menu_item.h"
#include "forms/page_control.h"
#include "forms/panel.h"
#include "forms/scroll_bar.h"
#include "forms/tab_sheet.h"
#include "forms/timer.h"
#include "forms/tool_button.h"
#include "forms/tree_node.h"
#include "interface/interface_file_record.h"
#include "interface/interface_window.h"
#include "interface/select_units_window.h"
#include "interface/setpoint_window.h"
#include "logger/datalogger_window.h"
#include "logger/results_folder_window.h"
#include "platform/app_paths.h"
#include "platform/instance_marker.h"
#include "platform/port_names.h"
#include "services/frame_state.h"
#include "services/text_tables.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

// Only the opening words, as the messages that warn of a running test go on differently after
// them.
const QString TestRunningQuestion = QStringLiteral("You have a test running.");

// Null once Clear All or a loaded file has removed the window; several tests use that to see
// whether it was closed.
TDataloggerWindow* datalogger()
{
    return dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
}

// A fixed field of capacity + 1 bytes: the length in byte 0, then the text, then zeros.
// textField("English", 255) gives 256 bytes that begin with 7. The text must not exceed the
// capacity, or the field grows and shifts everything behind it, nor 255 bytes, the most the length
// byte holds.
QByteArray textField(const QByteArray& text, int capacity)
{
    QByteArray f(capacity + 1, '\0');
    f[0] = char(text.size());
    f.replace(1, text.size(), text);
    return f;
}

// A "interface-p.trn" whose record n translates DynamicCaptions entry n.
void writeDynamicCaptionFile(const QList<std::pair<int, QByteArray>>& translations, int records)
{
    // Every record up to the last is written, with an empty translation where none is given,
    // because a record's position alone ties it to its entry. If an entry is listed twice, the
    // later text wins.
    QByteArray bytes;
    for (int n = 0; n < records; ++n) {
        QByteArray translated;
        for (const auto& [entry, text] : translations)
            if (entry == n)
                translated = text;
        // Two fields of 256 bytes make a record of 512, so the record for entry 3 begins at byte
        // 1536.
        bytes += textField("English", 255) + textField(translated, 255);
    }
    QFile file(besideExecutable(DynamicCaptionFileName));
    // A failed assertion leaves this helper only; the calling test runs on, though it is marked as
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One record of the other caption file, 665 bytes long: two texts of 256 each, class and owner of
// 26 each and a name of 101. Unlike the records above, it names its control, so the order of
// records does not matter to the tests.
QByteArray captionRecord(const QByteArray& designed, const QByteArray& translated, const QByteArray& owner,
                         const QByteArray& name)
{
    return textField(designed, 255) + textField(translated, 255) + textField("TToolButton", 25)
           + textField(owner, 25) + textField(name, 100);
}

// ---------------------------------------------------------------- start

TEST_F(ShellTest, FrameCreationArmsTheStartTimerAndNamesTheProgram)
{
    // Creation only arms the timer; the child windows appear when it fires, which the fixture's
    // start() brings about.
    EXPECT_TRUE(MainForm->Timer1->enabled());
    EXPECT_EQ(MainForm->Timer1->interval(), 200);
    EXPECT_TRUE(children().isEmpty()); // nothing but the frame until the timer runs

    EXPECT_EQ(MainForm->caption(), QStringLiteral("Dravenor Norvick"));
    EXPECT_EQ(MainTitle, QStringLiteral("Dravenor Norvick"));
    EXPECT_EQ(MainForm->RunBuilder1->caption(), QStringLiteral("Run Norvick Builder"));
    EXPECT_EQ(MainForm->KelmarHelp1->caption(), QStringLiteral("Dravenor Norvick Help"));
    EXPECT_EQ(MainForm->AboutKelmar1->caption(), QStringLiteral("About Dravenor Norvick"));
    EXPECT_EQ(MainForm->VisittheKelmarwebsite1->caption(), WebsiteAddress);
    EXPECT_FALSE(AppClosing);
    EXPECT_FALSE(LinkEnabled);
    EXPECT_FALSE(ViewerOpened);
    EXPECT_EQ(MainForm->color(), FormColour);

    // Other programs find the running program by its marker.
    QLocalSocket finder;
    // Connects as another program would, through the socket name derived from the marker class,
    // and allows one second for the answer.
    finder.connectToServer(markerSocketName(KelmarMarkerClass));
    EXPECT_TRUE(finder.waitForConnected(1000));
    finder.abort();

    // The shared dialogs exist, hidden, created after the frame in this order.
    ASSERT_TRUE(SelectUnitsWindow && SetpointWindow && ResultsFolderWindow);
    for (Form* dialog : std::initializer_list<Form*>{SelectUnitsWindow, SetpointWindow, ResultsFolderWindow})
        EXPECT_FALSE(dialog->visible()) << dialog->className().toStdString();
    // Creation numbers rise with each form, so the comparisons prove the order frame, units,
    // setpoint, results folder.
    EXPECT_LT(MainForm->creationNumber(), SelectUnitsWindow->creationNumber());
    EXPECT_LT(SelectUnitsWindow->creationNumber(), SetpointWindow->creationNumber());
    EXPECT_LT(SetpointWindow->creationNumber(), ResultsFolderWindow->creationNumber());
    EXPECT_EQ(ResultsFolderWindow->caption(), QStringLiteral("Select Data Folder"));
}

TEST_F(ShellTest, StartWithoutTranslationFilesEndsInTheInterfaceView)
{
    start();
    // The timer has done its work and is off, so the start does not run a second time.
    EXPECT_FALSE(MainForm->Timer1->enabled());
    EXPECT_TRUE(scriptedDialogs().shown.empty());
    EXPECT_EQ(MainForm->ToolButton2->caption(), QStringLiteral("Show Tips"));
    EXPECT_EQ(MessageTexts[4].current, QStringLiteral("Are you sure you want to exit now?"));

    Form* interfaceWindow = MainForm->interfaceWindow();
    ASSERT_NE(interfaceWindow, nullptr);
    EXPECT_EQ(interfaceWindow->caption(), QStringLiteral("Device Selector"));
    EXPECT_EQ(interfaceWindow->className(), QStringLiteral("TInterfaceWindow"));
    // Front to back: interface window, backdrop, datalogger. The datalogger is visible but only a
    // strip 50 wide.
    ASSERT_EQ(children().size(), 3);
    EXPECT_EQ(children().first(), interfaceWindow);
    EXPECT_EQ(children().last(), datalogger());
    EXPECT_EQ(datalogger()->width(), 50);
    EXPECT_TRUE(datalogger()->visible());

    Form* backdrop = MainForm->backdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->caption(), QStringLiteral("NoDevices"));
    EXPECT_TRUE(backdrop->visible());
    EXPECT_TRUE(backdrop->borderless());
    EXPECT_EQ(backdrop->top(), 0);
    // The backdrop fills the height left to child windows, the same measure the full views use.
    EXPECT_EQ(backdrop->height(), MainForm->childWindowHeight());

    EXPECT_FALSE(MainForm->OpenResultFile1->visible());
    EXPECT_FALSE(MainForm->ToolButton1->isEnabled());
}

// The window system tells the frame it is active whenever it gets round to it, and the
// MDI area then activates the child it activated last, which raises it: in some starts
// that was the datalogger, whose narrow strip then lay over the palette. Whatever the
// area activates of its own accord, the interface window stays in front.
TEST_F(ShellTest, TheStartLeavesTheInterfaceWindowInFrontWhateverTheAreaActivatesLater)
{
    start();
    QMdiSubWindow* selector = MainForm->interfaceWindow()->subWindow();
    QMdiSubWindow* logger = datalogger()->subWindow();
    QMdiSubWindow* backdrop = MainForm->backdrop()->subWindow();
    // The two events replay what the window system sends when the frame loses and regains focus.
    // sendEvent delivers them at once, so their effect is in place before the loop below begins.
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(MainForm, &deactivate);
    QApplication::sendEvent(MainForm, &activate);
    // The datalogger is activated both before and after the backdrop, so it is tried from two
    // different previous windows.
    for (QMdiSubWindow* activated : {logger, backdrop, logger}) {
        SCOPED_TRACE(activated->widget()->windowTitle().toStdString());
        MainForm->mdiArea()->setActiveSubWindow(activated);
        // Lets queued work run, so that a restacking done after the activation has happened before
        // the order is read.
        QCoreApplication::processEvents();

        // StackingOrder lists the lowest window first, so a greater index means nearer the front,
        // the opposite of children().
        const QList<QMdiSubWindow*> bottomToTop = MainForm->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        // Text for the failure message only: the stack from the bottom up, with + for visible and
        // - for hidden, followed by the frame's own child order.
        std::string order;
        for (QMdiSubWindow* s : bottomToTop)
            order += s->widget()->windowTitle().toStdString() + (s->isVisible() ? "+" : "-") + " ";
        for (Form* f : children())
            order += "|" + f->caption().toStdString();
        EXPECT_GT(bottomToTop.indexOf(selector), bottomToTop.indexOf(logger)) << order;
        // Where the datalogger's strip lies, the interface window shows.
        QWidget* shown = MainForm->mdiArea()->viewport()->childAt(logger->geometry().topLeft() + QPoint(20, 100));
        // childAt returns the innermost widget, perhaps a button or panel, so the loop climbs to
        // the MDI window that holds it. It ends with null if there is none, and the comparison
        // then fails.
        while (shown && !qobject_cast<QMdiSubWindow*>(shown))
            shown = shown->parentWidget();
        EXPECT_EQ(shown, selector);
    }
    EXPECT_EQ(children().first(), MainForm->interfaceWindow());
}

TEST_F(ShellTest, InterfaceWindowAndBackdropShareTheScreenWidth)
{
    // The interface window gets what the backdrop leaves: each case is 416 less than the screen,
    // as in 1920 - 416 = 1504. The backdrop then starts one pixel further right, at 1505, and
    // keeps its designed width.
    struct Case {
        int screen;
        int interfaceWidth;
        int backdropLeft;
    };
    const Case cases[] = {{1920, 1504, 1505}, {1280, 864, 865}, {1024, 608, 609}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The width is set while no program is up, since the windows are laid out during the
        // start. Setting it later would leave the old layout to be measured.
        EndProgram();
        setScreenWidthOverride(c.screen);
        StartProgram();
        start();
        EXPECT_EQ(MainForm->backdrop()->width(), TNoDevices::DesignedWidth);
        EXPECT_EQ(MainForm->interfaceWindow()->width(), c.interfaceWidth);
        EXPECT_EQ(MainForm->backdrop()->left(), c.backdropLeft);
        // Instrument windows learn the width through the host, so it must agree with the real one.
        EXPECT_EQ(instrumentWindowHost().interfaceWindowWidth(), c.interfaceWidth);
    }
}

TEST_F(ShellTest, FrameIsGivenTheScreensAvailableAreaBeforeItIsMaximised)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Where nothing carries out the maximise, the frame keeps the size it was given.
    EXPECT_EQ(MainForm->normalGeometry(), screen->availableGeometry());
    EXPECT_TRUE(MainForm->isMaximized());
}

TEST_F(ShellTest, PaletteTabsWrapOntoRowsWithinThePalette)
{
    start();
    auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
    ASSERT_NE(selector, nullptr);
    PageControl* palette = selector->PageControl1;
    ASSERT_EQ(palette->pageCount(), 7);
    // With scroll buttons the tabs could stay in one row and be partly out of reach; without them
    // they have to wrap, hence more than one row.
    EXPECT_FALSE(palette->tabBar()->usesScrollButtons());
    EXPECT_GT(palette->tabRowCount(), 1);
    // Placed at the origin because the tab rectangles are compared in the bar's own coordinates.
    // Every tab must lie wholly inside it.
    const QRect bar(QPoint(0, 0), palette->tabBar()->size());
    for (int i = 0; i < palette->pageCount(); ++i) {
        SCOPED_TRACE(palette->page(i)->caption().toStdString());
        EXPECT_FALSE(palette->tabRect(i).isEmpty());
        EXPECT_TRUE(bar.contains(palette->tabRect(i)));
    }
    EXPECT_LE(bar.width(), palette->width());
    // The palette scrolls over the page control with all its rows.
    EXPECT_EQ(selector->ScrollBar1->max(), palette->height() - 100);
    // Even with several rows of tabs, more than 100 pixels of the page control remain below them.
    EXPECT_GT(palette->height(), bar.height() + 100);
}

TEST_F(ShellTest, BackdropShowsNoDevicesConnectedAndItsSizeOnDoubleClick)
{
    start();
    auto* backdrop = dynamic_cast<TNoDevices*>(MainForm->backdrop());
    ASSERT_NE(backdrop, nullptr);
    const QImage picture = backdrop->Image1->picture().toImage();
    ASSERT_EQ(picture.size(), QSize(261, 46));
    // Two corners give the background colour. They also show that the picture is painted to its
    // edges.
    EXPECT_EQ(QColor(picture.pixel(0, 45)), QColor(80, 80, 80));
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(80, 80, 80));
    // Pure white pixels are counted in two bands, rows 0 to 9 and rows 10 to 45. This shows that
    // text is drawn, and where it starts, without comparing glyphs that depend on the font.
    int whiteAbove = 0;
    int whiteInText = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (QColor(picture.pixel(x, y)) == QColor(Qt::white))
                ++(y < 10 ? whiteAbove : whiteInText);
    EXPECT_EQ(whiteAbove, 0); // the text starts at y = 10
    EXPECT_GT(whiteInText, 0);

    // Sets a height the test knows, so that the message can be compared as a whole; the width is
    // left as it is.
    backdrop->setHeight(400);
    backdrop->FormDblClick();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")), QStringList{QStringLiteral("W: 366, H: 400")});
}

TEST_F(ShellTest, TranslatedCaptionsReachTheFrameAtStart)
{
    // Entries 3 and 4 are the captions for hiding and showing tips. Five records are needed to
    // reach entry 4, since counting starts at 0.
    writeDynamicCaptionFile({{3, "Tipps aus"}, {4, "Tipps an"}}, 5);
    QFile captions(besideExecutable(CaptionFileName));
    ASSERT_TRUE(captions.open(QIODevice::WriteOnly));
    captions.write(captionRecord("Interface", "Schnittstelle", "TMainForm", "ToolButton6"));
    // Made for the designed caption, which the frame replaces at creation.
    captions.write(captionRecord("Run &Builder", "Builder starten", "TMainForm", "RunBuilder1"));
    // Closing writes the data out before the restarted program reads the file.
    captions.close();
    // The running program was created without these files, so it has to be ended and started again
    // to pick them up.
    EndProgram();
    StartProgram();

    start();
    EXPECT_EQ(MainForm->ToolButton2->caption(), QStringLiteral("Tipps an"));
    EXPECT_EQ(MainForm->ToolButton6->caption(), QStringLiteral("Schnittstelle"));
    EXPECT_EQ(MainForm->RunBuilder1->caption(), QStringLiteral("Run Norvick Builder"));
    // Once tips are shown the button offers to hide them, which uses entry 3 instead of entry 4.
    MainForm->ToolButton2Click();
    EXPECT_EQ(MainForm->ToolButton2->caption(), QStringLiteral("Tipps aus"));
    EXPECT_TRUE(MainForm->tipsShown());
}

TEST_F(ShellTest, UnreadableCaptionFileAtFrameCreationShowsTheEnglishMessage)
{
    // The program is ended before the obstacle is made, so that the next creation meets it. The
    // message is expected right after StartProgram(), without start(), because the frame reads
    // this file while it is created.
    EndProgram();
    ASSERT_TRUE(QDir(executableFolder()).mkdir(DynamicCaptionFileName)); // exists, cannot be read as a file
    StartProgram();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Cannot load translation file, using English captions.")});
    EXPECT_EQ(DynamicCaptions[4].current, QStringLiteral("Show Tips"));
}

TEST_F(ShellTest, FrameServesInstrumentWindowsThroughTheHost)
{
    start();
    // The host is how instrument windows ask about the frame, so each answer is compared with the
    // frame's own value.
    const InstrumentWindowHost& host = instrumentWindowHost();
    EXPECT_EQ(host.childWindowHeight(), MainForm->childWindowHeight());
    // What remains between the two panels: with heights of 34 and 26 and 4 spare, a client height
    // of 700 leaves 636.
    EXPECT_EQ(MainForm->childWindowHeight(),
              MainForm->clientHeight() - MainForm->Panel2->height() - MainForm->Panel7->height() - 4);
    EXPECT_EQ(MainForm->Panel2->height(), 34);
    EXPECT_EQ(MainForm->Panel7->height(), 26);
    EXPECT_EQ(host.formColour(), FormColour);
    EXPECT_EQ(host.panelColour(), PanelColour);
    EXPECT_FALSE(host.tipsShown());
    // Pressed while the same host reference is held, so the second reading shows that the host
    // reports the present state and not a copy from the start.
    MainForm->ToolButton2Click();
    EXPECT_TRUE(host.tipsShown());
    host.showStatusHint(QStringLiteral("Julabo Grid"));
    EXPECT_EQ(MainForm->Panel7->caption(), QStringLiteral("Julabo Grid"));
}

// ---------------------------------------------------------------- views

TEST_F(ShellTest, DataloggerCommandTwiceKeepsOneDataloggerInFront)
{
    start();
    // Becomes null if the window is destroyed, so comparing it below proves that the same window
    // was reused, not replaced by a new one with the same caption.
    QPointer<TDataloggerWindow> first = datalogger();
    // A leftover hint, to see that changing to this view empties the status panel.
    MainForm->Panel7->setCaption(QStringLiteral("hint"));
    MainForm->ToolButton5Click();
    MainForm->ToolButton5Click();
    EXPECT_EQ(count(QStringLiteral("Datalogger")), 1);
    EXPECT_EQ(datalogger(), first.data());
    EXPECT_EQ(children().first(), first.data());
    EXPECT_EQ(first->width(), MainForm->clientWidth() - 4);
    EXPECT_EQ(first->left(), 0);
    EXPECT_EQ(first->height(), MainForm->childWindowHeight());
    EXPECT_EQ(MainForm->Panel7->caption(), QString());
}

TEST_F(ShellTest, NewDataloggerStartsOnTestParametersWithNoChannelsChosen)
{
    start();
    // The start has already made a datalogger. It must go first, or the command would only bring
    // that one to the front.
    MainForm->CloseAllDeviceWindows();
    EXPECT_EQ(datalogger(), nullptr);
    MainForm->Datalogger1Click();
    TDataloggerWindow* made = datalogger();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(children().first(), made);
    EXPECT_TRUE(made->visible());
    EXPECT_EQ(made->Panel14->caption(), QStringLiteral("No setpoint selected"));
    EXPECT_EQ(made->Panel15->caption(), QStringLiteral("No reference selected"));
    EXPECT_EQ(made->PageControl3->activePage(), made->TabSheet9);
    EXPECT_EQ(made->width(), MainForm->clientWidth() - 4);
}

TEST_F(ShellTest, InterfaceViewWarnsWhileATestRunsAndStillChangesTheView)
{
    start();
    MainForm->Datalogger1Click();
    MainForm->KelmarHelp1Click();
    MainForm->ToolButton7Click();
    // An enabled Timer1 is what the program takes for a running test, so no devices or scan are
    // needed.
    datalogger()->Timer1->setEnabled(true);

    MainForm->ToolButton6Click();
    // One warning is shown and no question asked: the user is told, but the view changes and the
    // test goes on.
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("warning")), QStringList{MessageTexts[0].current});
    EXPECT_TRUE(MessageTexts[0].current.startsWith(TestRunningQuestion));
    EXPECT_TRUE(datalogger()->Timer1->enabled());
    EXPECT_EQ(children().first(), MainForm->interfaceWindow());
    for (const char* caption : {"Datalogger", "Data Viewer", "HelpHTMLWindow"}) {
        SCOPED_TRACE(caption);
        Form* window = child(QString::fromLatin1(caption));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->width(), 50);
        // A greater index lies further back, so each narrowed window is now behind the backdrop.
        EXPECT_GT(children().indexOf(window), children().indexOf(MainForm->backdrop()));
    }
    datalogger()->Timer1->setEnabled(false);
}

TEST_F(ShellTest, OpenResultFileIsOfferedOnlyInTheViewerViewOnceAViewerExists)
{
    start();
    // The steps run one after another in the same program, so each result depends on those before
    // it. The help step, for example, is offered only because the viewer view came just before.
    struct Step {
        const char* command;
        std::function<void()> run;
        bool offered;
    };
    const Step steps[] = {
        {"Datalogger view", [] { MainForm->Datalogger1Click(); }, false},
        {"Viewer view", [] { MainForm->ToolButton7Click(); }, true},
        {"Datalogger view", [] { MainForm->ToolButton5Click(); }, false},
        {"Viewer view again", [] { MainForm->Viewer1->click(); }, true},
        {"Help view", [] { MainForm->KelmarHelp1Click(); }, true}, // leaves the menu as it is
        {"Interface view", [] { MainForm->Interface1Click(); }, false},
        {"Viewer view", [] { MainForm->ToolButton7Click(); }, true},
        {"Clear All", [] { MainForm->ToolButton8Click(); }, true}, // stays offered without a viewer
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        step.run();
        EXPECT_EQ(MainForm->OpenResultFile1->visible(), step.offered);
        EXPECT_EQ(MainForm->ToolButton1->isEnabled(), step.offered);
    }
    // Clear All removed the viewer, yet ViewerOpened stays true and the command remains offered.
    // The viewer command then has to create a new window.
    EXPECT_EQ(child(QStringLiteral("Data Viewer")), nullptr);
    EXPECT_TRUE(ViewerOpened);
    MainForm->ToolButton7Click();
    EXPECT_EQ(count(QStringLiteral("Data Viewer")), 1);
    EXPECT_EQ(MainForm->Panel7->caption(), QStringLiteral("Data Viewer"));
}

TEST_F(ShellTest, ViewerCommandCreatesOneViewerAndGivesItTheFullView)
{
    start();
    MainForm->ToolButton7Click();
    Form* viewer = child(QStringLiteral("Data Viewer"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->className(), QStringLiteral("TViewerForm"));
    // The interface view narrows the viewer to a strip; the next press must widen that same window
    // instead of making a second one.
    MainForm->Interface1Click();
    EXPECT_EQ(viewer->width(), 50);
    MainForm->ToolButton7Click();
    EXPECT_EQ(count(QStringLiteral("Data Viewer")), 1);
    EXPECT_EQ(children().first(), viewer);
    EXPECT_EQ(viewer->width(), MainForm->clientWidth() - 4);
    EXPECT_EQ(viewer->height(), MainForm->childWindowHeight());
}

// ---------------------------------------------------------------- Clear All

TEST_F(ShellTest, ClearAllFreesEveryWindowButTheInterfaceWindowAndTheBackdrop)
{
    start();
    QStringList calls;
    Form* instrument = recordingWindow(QStringLiteral("TJulaboBathWindow"), QStringLiteral("Button5"), calls);
    // Records that the window's close handler ran, so that it is not merely deleted.
    instrument->onClose = [&calls](CloseAction&) { calls << QStringLiteral("instrument closed"); };
    MainForm->KelmarHelp1Click();
    MainForm->ToolButton7Click();
    // QPointers turn null when their window is destroyed. As no event loop runs between the
    // command and the check, a deferred deletion would be noticed.
    QList<QPointer<Form>> going{instrument, datalogger(), child(QStringLiteral("HelpHTMLWindow")),
                                child(QStringLiteral("Data Viewer"))};

    MainForm->ClearALLdevicesfromInterface1Click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("instrument closed")});
    for (const QPointer<Form>& window : going)
        EXPECT_TRUE(window.isNull()); // freed at once, not later
    // Only these two remain, with the interface window in front.
    EXPECT_EQ(children(), (QList<Form*>{MainForm->interfaceWindow(), MainForm->backdrop()}));
    EXPECT_TRUE(scriptedDialogs().shown.empty());

    // The datalogger's menu items do nothing until the Datalogger view makes a new one.
    MainForm->ViewPDFManualPart11Click();
    EXPECT_TRUE(recordingShell().opened.isEmpty());
    MainForm->Datalogger1Click();
    EXPECT_EQ(count(QStringLiteral("Datalogger")), 1);
}

TEST_F(ShellTest, ClearAllAsksBeforeEndingARunningTest)
{
    // No answer means one of two things: without a test no question is expected, and with one the
    // box is closed unanswered, which must count as No.
    struct Case {
        const char* name;
        bool running;
        std::optional<DialogButton> answer;
        bool cleared;
    };
    const Case cases[] = {
        {"no test", false, std::nullopt, true},
        {"test, answered No", true, DialogButton::No, false},
        {"test, box closed", true, std::nullopt, false},
        {"test, answered Yes", true, DialogButton::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh program and fresh doubles, because a cleared program has no
        // datalogger left for the next case.
        EndProgram();
        resetTestDoubles();
        StartProgram();
        start();
        datalogger()->Timer1->setEnabled(c.running);
        if (c.answer)
            scriptedDialogs().answerQuestion(*c.answer);
        // Tool button and menu item must behave alike. The second is tried only if the first left
        // the datalogger alive, so the cases that clear end after one command.
        for (auto command : {&TMainForm::ToolButton8Click, &TMainForm::ClearALLdevicesfromInterface1Click}) {
            if (datalogger() == nullptr)
                break;
            (MainForm->*command)();
            EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")).size(), c.running ? 1 : 0);
            EXPECT_EQ(datalogger() == nullptr, c.cleared);
            if (datalogger()) {
                EXPECT_TRUE(datalogger()->Timer1->enabled());
            }
            // Empties the record so the second command's question is counted alone, and then
            // queues the answer again, since the first command used it.
            scriptedDialogs().clear();
            if (c.answer)
                scriptedDialogs().answerQuestion(*c.answer);
        }
        if (datalogger())
            datalogger()->Timer1->setEnabled(false);
        // After Yes, an answer was queued for a second command that never ran; it must not be left
        // for the next case.
        scriptedDialogs().questionAnswers.clear();
    }
}

TEST_F(ShellTest, LoadingAnInterfaceFileAsksBeforeEndingARunningTest)
{
    using Command = void (TMainForm::*)();
    // The answer is empty when no question is due or when the box is closed without one. The last
    // field tells whether the file's devices take the place of those present.
    struct Case {
        const char* name;
        Command command;
        bool running;
        std::optional<DialogButton> answer;
        bool replaced;
    };
    const Case cases[] = {
        {"Load Interface, no test", &TMainForm::LoadInterface1Click, false, std::nullopt, true},
        {"Load Interface, test, answered No", &TMainForm::LoadInterface1Click, true, DialogButton::No, false},
        {"Load Interface, test, answered Yes", &TMainForm::LoadInterface1Click, true, DialogButton::Yes, true},
        {"Load Default Interface, no test", &TMainForm::LoadDefaultInterface1Click, false, std::nullopt, true},
        {"Load Default Interface, test, box closed", &TMainForm::LoadDefaultInterface1Click, true, std::nullopt,
         false},
        {"Load Default Interface, test, answered Yes", &TMainForm::LoadDefaultInterface1Click, true,
         DialogButton::Yes, true},
    };
    // The file holds the same bath on the same port as the one placed by hand below, so both
    // windows have the same caption.
    const QString bath = QStringLiteral("Julabo Calibration Bath");
    const QString bathCaption = bath + QStringLiteral(" on COM5");
    InterfaceFileRecord record;
    record.port = QStringLiteral("COM5");
    record.device = bath;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndProgram();
        resetTestDoubles();
        // Gives COM5 a device that exists on the test machine, and does so before the start, which
        // builds the list of ports.
        mapComNameForTest(QStringLiteral("COM5"), QStringLiteral("/dev/null"));
        StartProgram();
        start();
        writeFile(besideExecutable(QStringLiteral("default.int")), record.toBytes());
        auto* selector = dynamic_cast<TInterfaceWindow*>(MainForm->interfaceWindow());
        ASSERT_NE(selector, nullptr);
        TreeNode* port = selector->root()->item(0);
        ASSERT_EQ(port->text(), QStringLiteral("COM5"));
        // Does by hand what dragging a device onto a port would do: name the device, add and
        // select its node, then open the window for it.
        DraggedDeviceName = bath;
        selector->selectNode(selector->addNode(port, bath));
        selector->OpenDeviceForSelectedNode(QString());
        // The caption cannot tell the old window from the loaded one, so the pointer does: it is
        // null after a replacement and still set if the load was refused.
        const QPointer<Form> placed = child(bathCaption);
        ASSERT_FALSE(placed.isNull());

        datalogger()->Timer1->setEnabled(c.running);
        // Queued for a command that asks for a file name. What is not used is dropped at the end
        // of the case.
        scriptedDialogs().answerText(besideExecutable(QStringLiteral("default.int")));
        if (c.answer)
            scriptedDialogs().answerQuestion(*c.answer);
        (MainForm->*c.command)();

        const QStringList questions = scriptedDialogs().texts(QStringLiteral("question"));
        // An assertion, because the next check reads the first question and needs it to be there.
        ASSERT_EQ(questions.size(), c.running ? 1 : 0);
        if (c.running) {
            EXPECT_TRUE(questions[0].startsWith(TestRunningQuestion));
        }
        EXPECT_EQ(placed.isNull(), c.replaced);
        EXPECT_EQ(datalogger() == nullptr, c.replaced);
        // One window in either outcome: the old one kept, or the old one gone and the loaded one
        // in its place. Two would mean the load did not clear first.
        EXPECT_EQ(count(bathCaption), 1);
        // This message appears only when the file was really loaded, so it must be absent after a
        // refusal.
        EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")).contains(MessageTexts[11].current), c.replaced);
        if (datalogger()) {
            EXPECT_TRUE(datalogger()->Timer1->enabled());
            datalogger()->Timer1->setEnabled(false);
        }
        scriptedDialogs().questionAnswers.clear();
        scriptedDialogs().textAnswers.clear();
    }
}

// ---------------------------------------------------------------- exit

TEST_F(ShellTest, ExitAnsweredNoChangesNothing)
{
    start();
    MainForm->KelmarHelp1Click();
    // Comparing the whole list afterwards covers the order of the windows as well as their number.
    const QList<Form*> before = children();
    scriptedDialogs().answerQuestion(DialogButton::No);
    MainForm->Exit1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("question")),
              QStringList{QStringLiteral("Are you sure you want to exit now?")});
    EXPECT_FALSE(AppClosing);
    EXPECT_TRUE(MainForm->visible());
    EXPECT_EQ(children(), before);
    for (Form* window : before)
        EXPECT_TRUE(window->visible()) << window->caption().toStdString();
}

TEST_F(ShellTest, ExitAnsweredYesClosesTheDataloggerLast)
{
    start();
    QStringList closed;
    // Puts a recorder in place of the window's close handler. The caption is copied in, so the
    // record does not depend on the window at closing time.
    const auto recordClose = [&closed](Form* window) {
        const QString caption = window->caption();
        window->onClose = [&closed, caption](CloseAction&) { closed << caption; };
    };
    recordClose(datalogger());
    QStringList calls;
    recordClose(recordingWindow(QStringLiteral("TJulaboBathWindow"), QStringLiteral("Button5"), calls,
                                QStringLiteral("Julabo Calibration Bath on COM1")));
    // Raised between the creation of the two instruments, so that plain child order in either
    // direction would not put the datalogger at the end.
    datalogger()->bringToFront(); // the datalogger is not the last child
    recordClose(recordingWindow(QStringLiteral("TEurotherm2000Window"), QStringLiteral("Button5"), calls,
                                QStringLiteral("Eurotherm PID on COM2")));
    // A running test adds no further question here: the single queued answer is enough to let the
    // program close.
    datalogger()->Timer1->setEnabled(true);

    scriptedDialogs().answerQuestion(DialogButton::Yes);
    // Starts as false, so a true result must have been set by the handler.
    bool canClose = false;
    MainForm->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(AppClosing);
    EXPECT_EQ(closed, (QStringList{QStringLiteral("Julabo Calibration Bath on COM1"),
                                   QStringLiteral("Eurotherm PID on COM2"), QStringLiteral("Datalogger")}));
    // The query only calls the close handlers; the datalogger still exists and its timer can be
    // stopped.
    datalogger()->Timer1->setEnabled(false);
}

TEST_F(ShellTest, ExitAnsweredYesEndsTheApplication)
{
    start();
    scriptedDialogs().answerQuestion(DialogButton::Yes);
    // Delayed until the event loop runs, because ending the application before exec() would have
    // no effect on it.
    QTimer::singleShot(0, MainForm, [] { MainForm->Exit1Click(); });
    QTimer guard; // never let a fault hang the suite
    guard.setSingleShot(true);
    // The code 99 tells a timeout from a regular end, which returns 0. Without this timer an exit
    // that does not work would block here for good.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(AppClosing);
    EXPECT_FALSE(MainForm->visible());
}

} // namespace
