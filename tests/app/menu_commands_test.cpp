/*
 * Presses the frame's menu items and tool buttons and reads the outcome from captions, child
 * windows, the recording shell and the scripted dialogs. The fixture supplies the frame. Tests
 * that need child windows call start() first, while those on menus, Builder, the website and the
 * About box work on the frame alone. For the tips switch, a derived fixture puts recorders on the
 * buttons of many windows. They append to one shared log, which the tests compare first without
 * and then with regard to order.
 */
#include "shell_test_support.h"

#include "app/about_box.h"
#include "app/placeholder_interface_window.h"
#include "app/tips_switch.h"
#include "devices/baths/julabo_bath_window.h"
#include "forms/menu_item.h"
#include "forms/panel.h"
#include "forms/tool_bar.h"
#include "forms/tool_button.h"
#include "interface/device_registry.h"
#include "logger/datalogger_window.h"
#include "logger/viewer_form.h"
#include "platform/app_paths.h"
#include "services/text_tables.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"

#include <QMenu>
#include <QPointer>

namespace {

// Looks the window up by caption at each call, so a caller gets the datalogger of the moment, or
// null when no child has that caption or the child is of another class.
TDataloggerWindow* datalogger()
{
    return dynamic_cast<TDataloggerWindow*>(MainForm->findChildByCaption(QStringLiteral("Datalogger")));
}

// Turns a menu into "name=caption" texts such as "Exit1=E&xit". One list comparison then covers
// names, captions, order and count, and a failure prints the whole menu.
QStringList captionsOf(const MenuItem* menu)
{
    QStringList captions;
    for (int i = 0; i < menu->count(); ++i)
        captions << menu->item(i)->objectName() + QStringLiteral("=") + menu->item(i)->caption();
    return captions;
}

// No start() here: the menus are complete once the frame exists. The separators take part in the
// order as "N2=-" and "N1=-", so moving one fails the test as well.
TEST_F(ShellTest, MenuHoldsEveryItemInOrder)
{
    EXPECT_EQ(MainForm->File1->caption(), QStringLiteral("&File"));
    EXPECT_EQ(captionsOf(MainForm->File1),
              (QStringList{QStringLiteral("LoadInterface1=&Load Interface"),
                           QStringLiteral("LoadDefaultInterface1=Load &Default Interface"),
                           QStringLiteral("SaveAs1=Save &As Default Interface"),
                           QStringLiteral("SaveInterface1=Sa&ve Interface"),
                           QStringLiteral("LoadTestSetup1=L&oad Test Setup"),
                           QStringLiteral("LoadDefaultTestSetup1=Load De&fault Test Setup"),
                           QStringLiteral("SaveDefaultSetup1=Save as Default &Test Setup"),
                           QStringLiteral("SaveTestSetup1=Save T&est Setup"),
                           QStringLiteral("ClearALLdevicesfromInterface1=&Clear ALL Devices from Interface"),
                           QStringLiteral("OpenResultFile1=Open &Result File"), QStringLiteral("N2=-"),
                           QStringLiteral("RunBuilder1=Run Norvick Builder"), QStringLiteral("N1=-"),
                           QStringLiteral("Exit1=E&xit")}));
    // The caption "-" is what makes N1 a separator; the next test changes it and sees the item
    // turn back.
    EXPECT_TRUE(MainForm->N1->isSeparator());
    EXPECT_EQ(MainForm->View1->caption(), QStringLiteral("&View"));
    EXPECT_EQ(captionsOf(MainForm->View1),
              (QStringList{QStringLiteral("Interface1=&Interface"), QStringLiteral("Datalogger1=&Datalogger"),
                           QStringLiteral("Viewer1=&Viewer")}));
    EXPECT_EQ(MainForm->About1->caption(), QStringLiteral("&Help"));
    // The last caption is built from WebsiteAddress, the same constant the website test expects to
    // be opened, so the text shown and the address used cannot drift apart.
    EXPECT_EQ(captionsOf(MainForm->About1),
              (QStringList{QStringLiteral("KelmarHelp1=Dravenor Norvick Help"),
                           QStringLiteral("ViewPDFManualPart11=View PDF Manual Part 1"),
                           QStringLiteral("ViewPDFManualPart21=View PDF Manual Part 2"),
                           QStringLiteral("AboutKelmar1=About Dravenor Norvick"),
                           QStringLiteral("VisittheKelmarwebsite1=") + WebsiteAddress}));
}

// A separator shows a line only: some styles draw a separator's text as a heading.
TEST_F(ShellTest, MenuSeparatorsShowNoText)
{
    // Counted so that the loop cannot pass by finding no separator at all. N2 and N1 of the File
    // menu make the expected 2; the View and Help menus have none.
    int separators = 0;
    for (const MenuItem* menu : {MainForm->File1, MainForm->View1, MainForm->About1}) {
        for (const QAction* action : menu->menu()->actions()) {
            if (!action->isSeparator())
                continue;
            ++separators;
            // The action's own text must be empty although the item's caption still reads "-".
            EXPECT_TRUE(action->text().isEmpty()) << action->objectName().toStdString();
        }
    }
    EXPECT_EQ(separators, 2);

    // A caption that is no longer "-" makes the item a plain one again.
    MainForm->N1->setCaption(QStringLiteral("Tools"));
    EXPECT_FALSE(MainForm->N1->isSeparator());
    EXPECT_EQ(MainForm->N1->text(), QStringLiteral("Tools"));
}

// The buttons are listed in their order on the bar, which is not the order of their numbers:
// ToolButton6 comes first and ToolButton2 last.
TEST_F(ShellTest, ToolBarButtonsStandLeftToRight)
{
    const QList<ToolButton*> buttons{MainForm->ToolButton6, MainForm->ToolButton5, MainForm->ToolButton7,
                                     MainForm->ToolButton8, MainForm->ToolButton1, MainForm->ToolButton2};
    const QStringList captions{QStringLiteral("Interface"), QStringLiteral("Datalogger"), QStringLiteral("Viewer"),
                               QStringLiteral("Clear All"), QStringLiteral("Open Result File"),
                               QStringLiteral("Show Tips")};
    // The left edge expected for the next button, the sum of the widths so far. With every button
    // at 129 the edges are 0, 129, 258, 387, 516 and 645; one wider button shifts those after it.
    int left = 0;
    for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        // The geometry below is relative to the parent, so the edges only mean something if the
        // button sits directly on this bar.
        EXPECT_EQ(buttons[i]->parentWidget(), MainForm->ToolBar2);
        EXPECT_EQ(buttons[i]->caption(), captions[i]);
        // 129 wide, wider only where the caption beside the picture needs it.
        const int width = std::max(129, buttons[i]->sizeHint().width());
        EXPECT_EQ(buttons[i]->geometry(), QRect(left, 0, width, 26));
        left += width;
        EXPECT_FALSE(buttons[i]->icon().isNull());
    }
}

// ---------------------------------------------------------------- tips

// The switch of every listed class and of an unlisted one, each on the button it uses.
class TipsSwitchTest : public ShellTest {
protected:
    // The order matters: start() creates the interface window and the datalogger, ToolButton7Click
    // the viewer, and Interface1Click returns to the interface view. Only then can the three fixed
    // windows have their tips buttons taken over.
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        MainForm->ToolButton7Click();
        MainForm->Interface1Click();
        ASSERT_NE(MainForm->interfaceWindow(), nullptr);
        auto* interfaceTips = MainForm->interfaceWindow()->component<Button>(QStringLiteral("Button1"));
        ASSERT_NE(interfaceTips, nullptr);
        // Assigning onClick replaces the button's own handler, so a press leaves a line in the log
        // and does not switch real tips.
        interfaceTips->onClick = [this] { calls << QStringLiteral("TInterfaceWindow.Button1Click"); };
        auto* viewer = dynamic_cast<TViewerForm*>(MainForm->findChildByCaption(QStringLiteral("Data Viewer")));
        ASSERT_NE(viewer, nullptr);
        viewer->BitBtn5->onClick = [this] { calls << QStringLiteral("TViewerForm.BitBtn5Click"); };
        datalogger()->BitBtn1->onClick = [this] { calls << QStringLiteral("TDataloggerWindow.BitBtn1Click"); };

        // Each recording window logs "class.buttonClick", for instance
        // "TVexa7Window.Button18Click", the same form expectedCalls() builds.
        for (const auto& [className, button] : listed)
            recordingWindow(className, button, calls);
        // Windows of classes outside the list, and a listed class's other buttons, are not switched.
        recordingWindow(QStringLiteral("THaakeBathWindow"), QStringLiteral("Button5"), calls);
        recordingWindow(QStringLiteral("TWIKABathWindow"), QStringLiteral("Button18"), calls);
        addRecordingButton(*recordingWindow(QStringLiteral("TVexa2Window"), QStringLiteral("Button6"), calls),
                           QStringLiteral("Button5"), calls);
    }

    // Three fixed windows and the 12 listed classes give 15 lines. They are sorted because this
    // list only says who is called; the order of the calls has a test of its own.
    QStringList expectedCalls() const
    {
        QStringList expected{QStringLiteral("TViewerForm.BitBtn5Click"),
                             QStringLiteral("TDataloggerWindow.BitBtn1Click"),
                             QStringLiteral("TInterfaceWindow.Button1Click")};
        for (const auto& [className, button] : listed)
            expected << className + QStringLiteral(".") + button + QStringLiteral("Click");
        expected.sort();
        return expected;
    }

    // Class name and the button that switches its tips. The button differs between classes:
    // Button5 for most, Button18 for TMartel3001Window and TVexa7Window, Button6 for the two
    // switchboxes. A change to the registered switches must be repeated here.
    const QList<std::pair<QString, QString>> listed{
        {QStringLiteral("TSelbrynWindow"), QStringLiteral("Button5")},
        {QStringLiteral("TDravenorBathWindow"), QStringLiteral("Button5")},
        {QStringLiteral("TTechneBlockWindow"), QStringLiteral("Button5")},
        {QStringLiteral("TJulaboBathWindow"), QStringLiteral("Button5")},
        {QStringLiteral("TDravenorBathWindowS"), QStringLiteral("Button5")},
        {QStringLiteral("TDravenorBlackBodyWindow"), QStringLiteral("Button5")},
        {QStringLiteral("TEurotherm2000Window"), QStringLiteral("Button5")},
        {QStringLiteral("TDravenorLiquidBathWindow"), QStringLiteral("Button5")},
        {QStringLiteral("TMartel3001Window"), QStringLiteral("Button18")},
        {QStringLiteral("TVexa7Window"), QStringLiteral("Button18")},
        {QStringLiteral("TSwitchboxWindow"), QStringLiteral("Button6")},
        {QStringLiteral("TTCSwitchboxWindow"), QStringLiteral("Button6")},
    };
    // The log in the order of the calls. The recorders write into it by reference, so it has to
    // stay in place as long as their windows can be pressed.
    QStringList calls;
};

TEST_F(TipsSwitchTest, EachPressCallsExactlyTheListedSwitchesOnce)
{
    MainForm->ToolButton2Click();
    EXPECT_EQ(MainForm->ToolButton2->caption(), QStringLiteral("Hide Tips"));
    // A copy is sorted and the log itself keeps its order. A switch missed or called twice changes
    // the number of lines, so equal texts mean exactly one call each.
    QStringList sorted = calls;
    sorted.sort();
    EXPECT_EQ(sorted.join('\n').toStdString(), expectedCalls().join('\n').toStdString());

    // Emptied so that the second press, which hides the tips, is counted alone and must reach the
    // same 15 switches again.
    calls.clear();
    MainForm->ToolButton2Click();
    EXPECT_EQ(MainForm->ToolButton2->caption(), QStringLiteral("Show Tips"));
    sorted = calls;
    sorted.sort();
    EXPECT_EQ(sorted.join('\n').toStdString(), expectedCalls().join('\n').toStdString());
}

// Builds the order that the child list implies and compares it with the log as recorded, unsorted.
TEST_F(TipsSwitchTest, WindowsAreSwitchedFromTheFirstChildToTheLast)
{
    MainForm->ToolButton2Click();
    QStringList expectedOrder;
    // For each window in child order, the log lines of its class are picked out. The "." after the
    // class name keeps TDravenorBathWindow from also taking the lines of TDravenorBathWindowS. The
    // result equals the log only if the calls already came in child order.
    for (Form* window : MainForm->mdiChildren()) {
        for (const QString& call : std::as_const(calls))
            if (call.startsWith(window->className() + QStringLiteral(".")))
                expectedOrder << call;
    }
    EXPECT_EQ(calls.join('\n').toStdString(), expectedOrder.join('\n').toStdString());
}

// Works on a registry of its own, without a frame, so changing an entry here leaves the program's
// registry alone.
TEST(TipsSwitchRows, ComeFromTheFixedWindowsAndTheRegistry)
{
    DeviceRegistry registry;
    // Taken before registering: the call may fill in entries that exist but must not add any.
    const std::size_t known = registry.windowClasses().size();
    registerInstrumentTipsSwitches(registry);
    // A class the creation table does not know would be switched in no window.
    EXPECT_EQ(registry.windowClasses().size(), known);
    // Gives one class a switch of its own before registering again, to see that the second call
    // leaves it as it is.
    registry.windowClass(QStringLiteral("TJulaboBathWindow"))->tipsSwitch = QStringLiteral("Button9Click");
    registerInstrumentTipsSwitches(registry); // fills only what names no switch yet
    const std::vector<TipsSwitchRow> rows = tipsSwitchRows(registry);
    // Three rows for the fixed windows come first, then the 12 instrument classes. The bath with
    // the changed switch still counts as one row.
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0].caption, QStringLiteral("Data Viewer"));
    EXPECT_EQ(rows[0].handler, QStringLiteral("BitBtn5Click"));
    EXPECT_EQ(rows[1].className, QStringLiteral("TDataloggerWindow"));
    EXPECT_EQ(rows[2].className, QStringLiteral("TInterfaceWindow"));
    EXPECT_EQ(registry.windowClass(QStringLiteral("TJulaboBathWindow"))->tipsSwitch, QStringLiteral("Button9Click"));
    // A class can be known to the registry and still have no switch: its text stays empty.
    EXPECT_EQ(registry.windowClass(QStringLiteral("THaakeBathWindow"))->tipsSwitch, QString());
}

// Uses a window made by the registry's factory instead of a recorder, so the press has to run the
// window's real tips handler.
TEST_F(ShellTest, TipsButtonReachesARealInstrumentWindow)
{
    start();
    const WindowClassEntry* entry = deviceRegistry().windowClass(QStringLiteral("TJulaboBathWindow"));
    // Both are checked before the call below: the entry may be missing, and an entry may have no
    // factory to call.
    ASSERT_TRUE(entry && entry->factory);
    QPointer<Form> created = entry->factory();
    auto* julabo = dynamic_cast<TJulaboBathWindow*>(created.data());
    ASSERT_NE(julabo, nullptr);
    // The new window starts one pixel beyond the interface window's width, so it does not cover
    // it.
    EXPECT_EQ(julabo->left(), MainForm->interfaceWindow()->width() + 1);
    // The balloon object exists only while tips are shown: null at first, made by the first press,
    // gone after the second.
    EXPECT_EQ(julabo->balloonTips(), nullptr);
    MainForm->ToolButton2Click();
    EXPECT_NE(julabo->balloonTips(), nullptr);
    MainForm->ToolButton2Click();
    EXPECT_EQ(julabo->balloonTips(), nullptr);
}

// ---------------------------------------------------------------- forwarding

TEST_F(ShellTest, HandbookItemsForwardToTheDatalogger)
{
    // Needed because the handbook items go through the datalogger, which start() creates; without
    // one they open nothing.
    start();
    MainForm->ViewPDFManualPart11Click();
    MainForm->ViewPDFManualPart21Click();
    ASSERT_EQ(recordingShell().opened.size(), 2);
    // Only the end of the path is compared, as the folder depends on where the test program lies.
    EXPECT_TRUE(recordingShell().opened[0].endsWith(QStringLiteral("NorvickInterface.pdf")));
    EXPECT_TRUE(recordingShell().opened[1].endsWith(QStringLiteral("NorvickBuilder.pdf")));
}

TEST_F(ShellTest, OpenResultFileReachesEveryViewerAndNothingElse)
{
    start();
    MainForm->OpenResultFile1Click(); // no viewer: nothing happens
    MainForm->ToolButton7Click();
    auto* viewer = dynamic_cast<TViewerForm*>(MainForm->findChildByCaption(QStringLiteral("Data Viewer")));
    ASSERT_NE(viewer, nullptr);
    int opened = 0;
    // Replaces the viewer's own open handler with a counter, so the forwarded press is all that is
    // tested.
    viewer->BitBtn1->onClick = [&opened] { ++opened; };
    // Two routes to the same command, the tool button's handler and a click on the menu item. Each
    // must press the viewer's button once, which makes 2.
    MainForm->ToolButton1Click();
    MainForm->OpenResultFile1->click();
    EXPECT_EQ(opened, 2);
}

// ---------------------------------------------------------------- Builder, website, About

TEST_F(ShellTest, RunBuilderStartsTheCompanionBesideTheExecutable)
{
    // Comparing with a list of one path also shows that the companion was started only once.
    MainForm->RunBuilder1Click();
    EXPECT_EQ(recordingShell().started, QStringList{besideExecutable(QStringLiteral("Builder"))});
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(ShellTest, RunBuilderWhileBuilderRunsStartsNothing)
{
    // The marker is how the frame learns that Builder is up, so setting it in the fake is enough;
    // no second program is needed.
    fakeMarkers().running.insert(QStringLiteral("TQUORVEL_BUILDER_IS_RUNNING"));
    MainForm->RunBuilder1Click();
    EXPECT_EQ(scriptedDialogs().texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Norvick Builder is already running.")});
    EXPECT_TRUE(recordingShell().started.isEmpty());
}

TEST_F(ShellTest, RunBuilderThatCannotStartSaysSo)
{
    // The shell reports a failed start, and the message must then name the path that was tried.
    recordingShell().startSucceeds = false;
    MainForm->RunBuilder1Click();
    const QStringList boxes = scriptedDialogs().texts(QStringLiteral("information"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Norvick Builder could not be started")));
    EXPECT_TRUE(boxes[0].contains(besideExecutable(QStringLiteral("Builder"))));
}

TEST_F(ShellTest, WebsiteItemOpensTheAddressItShows)
{
    // Clicks the menu item itself, so the link between item and handler is tested along with the
    // handler.
    MainForm->VisittheKelmarwebsite1->click();
    EXPECT_EQ(recordingShell().opened, QStringList{WebsiteAddress});
    EXPECT_TRUE(scriptedDialogs().shown.empty());
}

TEST_F(ShellTest, AboutBoxIsModalAndFreedWhenClosed)
{
    QPointer<TAboutBox> shown;
    QSize clientSize;
    // Takes the place of the modal run, which would wait for a user. The box is only valid inside
    // this call, so its size is copied out and a QPointer is kept to see it destroyed afterwards.
    MainForm->runAboutBox = [&](TAboutBox& box) {
        shown = &box;
        clientSize = box.size();
        EXPECT_EQ(box.caption(), QStringLiteral("Norvick"));
        EXPECT_EQ(box.formStyle(), FormStyle::Normal);
        EXPECT_EQ(box.OKButton->modalResult(), ModalResult::Ok);
    };
    MainForm->AboutKelmar1->click();
    EXPECT_EQ(clientSize, QSize(323, 259));
    // The pointer turned null by itself, so the box was destroyed before the click returned.
    EXPECT_TRUE(shown.isNull());
}

} // namespace
