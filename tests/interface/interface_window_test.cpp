/*
 * Drives the interface window, with its port tree and instrument palette, inside a real frame
 * where the listed instrument window classes are replaced by fakes that log what is done to them.
 * The fixture builds frame and window before a test and afterwards puts back the program-wide
 * tables, factories and hooks. A typical test hands an instrument name to the tree's drop handler
 * or clicks a node, then checks the nodes, the window that opened, the `events` log and the
 * scripted dialogs. Windows are looked up by a caption of the form "instrument on port", so that
 * form is itself part of what is checked.
 */
#include "devices/common/widgets/balloon_tip_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "forms/forms.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "interface/interface_file.h"
#include "interface/interface_frame_services.h"
#include "interface/interface_window.h"
#include "platform/port_names.h"
#include "services/screen_width.h"
#include "services/text_tables.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tree texts and instrument names are compared whole, so these must match the program's own
// strings to the letter, spaces and hyphens included.
const QString Computer = QStringLiteral("My Computer");
const QString Webcam = QStringLiteral("Webcam Video");
const QString Ethernet = QStringLiteral("Ethernet");
const QString Vexa7 = QStringLiteral("Dravenor Vexa-7");
const QString Vexa2 = QStringLiteral("Dravenor Vexa-2");
const QString Vexa22 = QStringLiteral("Dravenor Vexa-22");
const QString OmbrelMS = QStringLiteral("Dravenor Ombrel-MS");
const QString F250 = QStringLiteral("ASL F250 Precision Thermometer");
const QString SB250Sixteen = QStringLiteral("ASL SB250 16 Chan Switchbox");
const QString SB250Eight = QStringLiteral("ASL SB250 8 Chan Switchbox");
const QString ComPortMessage = QStringLiteral("Please Connect Directly to a COM Port");

using Texts = std::vector<std::string>;

// Comparing std::string vectors lets googletest print readable text when an expectation fails,
// which it does not do for QString.
Texts texts(const QStringList& list)
{
    Texts result;
    for (const QString& text : list)
        result.push_back(text.toStdString());
    return result;
}

// Lists direct children only, in tree order. A switchbox below an F250 channel therefore does not
// show up when the F250 node is listed.
Texts childTexts(const TreeNode* node)
{
    Texts result;
    for (int i = 0; i < node->count(); ++i)
        result.push_back(node->item(i)->text().toStdString());
    return result;
}

// What the fake windows did, in order, as "caption: event" (the caption as it was then).
QStringList events;

// An instrument window as the creator and the port tree see it: the components the
// creation settings address, click handlers that log, and the closing contract of
// every instrument window (it deletes its own node, then is freed).
class FakeInstrument : public Form {
public:
    explicit FakeInstrument(const QString& className) : Form(className)
    {
        // The components are found by name later on, both by the creator and by the accessors
        // below, so each name here has to stay as the real windows spell it.
        for (const char* name : {"Panel1", "Panel2", "Panel4"})
            new Panel(this, QString::fromLatin1(name));
        for (const char* name : {"Label3", "Label23", "Label28"})
            new Label(this, QString::fromLatin1(name));
        grid = new StringGrid(this, QStringLiteral("StringGrid1"));

        auto* f200Models = new GroupBox(this, QStringLiteral("GroupBox1"));
        for (const char* name : {"RadioButton184", "RadioButton185"})
            logClicks(new RadioButton(f200Models, QString::fromLatin1(name)));
        for (const char* name : {"GroupBox3", "GroupBox4"})
            new GroupBox(this, QString::fromLatin1(name));
        // Both boxes start hidden so that a test can see which one the creator shows: for the
        // 8-channel F200, GroupBox3 appears and GroupBox4 stays hidden.
        component<GroupBox>(QStringLiteral("GroupBox3"))->setVisible(false);
        component<GroupBox>(QStringLiteral("GroupBox4"))->setVisible(false);

        // The F250's configuration: the single thermometer rebuilds the grid to 7 rows,
        // which the creator's 3 rows must then replace.
        auto* configurations = new GroupBox(this, QStringLiteral("GroupBox2"));
        for (const char* name : {"RadioButton17", "RadioButton18", "RadioButton19", "RadioButton20"})
            logClicks(new RadioButton(configurations, QString::fromLatin1(name)));
        auto* single = component<RadioButton>(QStringLiteral("RadioButton17"));
        // This replaces the handler logClicks has just set. The row count is logged before it is
        // changed, so the log tells whether the creator had already touched the grid when it
        // selected this button.
        single->onClick = [this] {
            events << caption() + QStringLiteral(": RadioButton17Click with ") + QString::number(grid->rowCount());
            grid->setRowCount(7);
        };
        for (const char* name : {"CheckBox1", "CheckBox4", "CheckBox6"})
            logClicks(new CheckBox(this, QString::fromLatin1(name)));
        for (const char* name : {"Button1", "Button4", "Button5"})
            logClicks(new Button(this, QString::fromLatin1(name)));
        component<Button>(QStringLiteral("Button5"))->setVisible(false);

        auto* pages = new PageControl(this, QStringLiteral("PageControl1"));
        for (const char* name : {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"})
            new TabSheet(pages, QString::fromLatin1(name));

        // caption() is read when the event happens, not when the handler is made, so the log also
        // proves that the caption was set before the window was shown.
        onShow = [this] { events << caption() + QStringLiteral(": shown"); };
        // The hook is tested first because the host's hooks can be empty. The node is deleted
        // while this window still exists, since the close action takes effect only after the
        // handler has returned; the tree can therefore still match the window to its node.
        onClose = [this](CloseAction& action) {
            if (instrumentWindowHost().deleteOwnTreeNode)
                instrumentWindowHost().deleteOwnTreeNode(*this);
            action = CloseAction::Free;
        };
        // The creator gets the form only once this constructor has returned, so it cannot have set
        // its caption yet. The class name is logged instead.
        events << className + QStringLiteral(": created");
    }

    // Expects the name of one of the panels or labels made in the constructor. A panel is tried
    // first and anything else is taken to be a label.
    QString text(const char* name) const
    {
        QObject* c = component(QString::fromLatin1(name));
        if (auto* panel = dynamic_cast<Panel*>(c))
            return panel->caption();
        return dynamic_cast<Label*>(c)->caption();
    }
    // Casting to QAbstractButton lets one accessor serve radio buttons and check boxes alike.
    bool checked(const char* name) const
    {
        return dynamic_cast<QAbstractButton*>(component(QString::fromLatin1(name)))->isChecked();
    }
    bool shown(const char* name) const { return dynamic_cast<ControlBase*>(component(QString::fromLatin1(name)))->visible(); }
    // Reports which tabs are visible, in sheet order, and not which page is active.
    Texts visibleTabs() const
    {
        Texts result;
        for (const char* name : {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"})
            if (component<TabSheet>(QString::fromLatin1(name))->tabVisible())
                result.push_back(name);
        return result;
    }

    StringGrid* grid;

private:
    template <class Control>
    void logClicks(Control* control)
    {
        // The control is captured by pointer, which holds because the form owns it and outlives
        // its clicks. A click on Button1 of a switchbox logs, for example, "Dravenor PRT Switch on
        // COM7: Button1Click".
        control->onClick = [this, control] { events << caption() + QStringLiteral(": ") + control->name() + QStringLiteral("Click"); };
    }
};

// Every class listed must already be in the device registry, because SetUp reads its present
// factory before replacing it. A class left out keeps its own factory and would open its real
// window.
const QStringList FakeClasses = {
    QStringLiteral("TVexa7Window"),   QStringLiteral("TVexa2Window"),      QStringLiteral("TVexa22Window"),
    QStringLiteral("TOmbrelWindow"),  QStringLiteral("TOmbrelTCPWindow"),  QStringLiteral("TF200Window"),
    QStringLiteral("TF250Window"),    QStringLiteral("TSwitchboxWindow"),  QStringLiteral("TVideoWindow"),
    QStringLiteral("TKambicBathWindow"), QStringLiteral("TUniversalWindow"),
};

class InterfaceWindowTest : public ProgramTest {
protected:
    // The order matters: tables are saved before they are reset, and the factories, ports, screen
    // width and frame panels are in place before the interface window is created, because it takes
    // its tree and size from them.
    void SetUp() override
    {
        ProgramTest::SetUp();
        events.clear();
        DraggedDeviceName.clear();
        // These copies must be taken before InitTextTablesWithoutTranslations overwrites the
        // tables, or TearDown would restore the test's texts instead of the earlier ones.
        savedMessages_ = MessageTexts;
        savedCaptions_ = DynamicCaptions;
        savedProperties_ = PropertyCaptions;
        savedTips_ = BalloonTips;
        InitTextTablesWithoutTranslations();

        for (const QString& name : FakeClasses) {
            // The old factory is kept before the fake goes in. The lambda copies the name, since
            // the loop variable is gone by the time a window is created.
            savedFactories_[name] = deviceRegistry().windowClass(name)->factory;
            deviceRegistry().registerFactory(name, [name] { return new FakeInstrument(name); });
        }
        // COM10 stands beside COM1 on purpose: a caption ending in "COM1" is contained in the one
        // ending in "COM10", which exposes any lookup by part of a caption.
        for (const char* port : {"COM1", "COM2", "COM4", "COM7", "COM10"})
            mapComNameForTest(QString::fromLatin1(port), QStringLiteral("/dev/null"));
        // A fixed width makes the window's size the same on every machine. It has to be set before
        // the window is created.
        setScreenWidthOverride(1600);
        // Hooks left by an earlier test are cleared before the window is built. Clearing them
        // afterwards would also remove those set up along with the window, such as
        // interfaceWindowWidth.
        instrumentWindowHost() = {};

        frame = std::make_unique<MdiFrame>(QStringLiteral("TMainForm"));
        frame->setBounds(0, 0, 1400, 900);
        auto* toolBar = new Panel(frame.get(), QStringLiteral("Panel2"));
        toolBar->setHeight(40);
        toolBar->setAlign(Align::Top);
        tipsButton = new ToolButton(toolBar, QStringLiteral("ToolButton2"));
        // The caption carries the state: "Show Tips" means that tips are off at present.
        tipsButton->setCaption(QStringLiteral("Show Tips"));
        status = new Panel(frame.get(), QStringLiteral("Panel7"));
        status->setHeight(20);
        status->setAlign(Align::Bottom);
        frame->show();

        // The children of a started program: interface window, backdrop, datalogger.
        window = new TInterfaceWindow;
        auto* backdrop = new Form(QStringLiteral("TNoDevices"));
        backdrop->setCaption(QStringLiteral("NoDevices"));
        backdrop->show();
        auto* datalogger = new Form(QStringLiteral("TDataloggerWindow"));
        datalogger->setCaption(QStringLiteral("Datalogger"));
        datalogger->show();
        // The backdrop and the datalogger were shown later, so the interface window is brought
        // back to the front for the test to start from.
        window->bringToFront();
    }

    void TearDown() override
    {
        // The frame goes first, while factories, hooks and tables are still in place for windows
        // that use them as they are destroyed. Deferred deletions are then sent by hand, since no
        // event loop runs here to carry them out.
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The registry is shared by the whole test program, so a fake left in it would reach tests
        // in other fixtures.
        for (const auto& [name, factory] : savedFactories_)
            deviceRegistry().registerFactory(name, factory);
        interfaceFrameServices() = {};
        instrumentWindowHost() = {};
        setScreenWidthOverride(std::nullopt);
        DraggedDeviceName.clear();
        MessageTexts = savedMessages_;
        DynamicCaptions = savedCaptions_;
        PropertyCaptions = savedProperties_;
        BalloonTips = savedTips_;
        ProgramTest::TearDown();
    }

    // Searches only the computer's direct children and compares the whole text, case included:
    // "COM1" does not find "COM10", and "com6" is not "COM6". Returns null when there is no such
    // port.
    TreeNode* port(const QString& text) const
    {
        TreeNode* root = window->root();
        for (int i = 0; i < root->count(); ++i)
            if (root->item(i)->text() == text)
                return root->item(i);
        return nullptr;
    }

    // A drag from the palette icon of `name` released on the label of `target`, as the
    // tree hands it over from Qt's drop event.
    void drop(const QString& name, TreeNode* target)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The test goes on
        // after the failure is recorded.
        ASSERT_NE(target, nullptr);
        Image* icon = window->paletteIcon(name);
        if (icon != nullptr)
            window->PaletteIconStartDrag(icon);
        else
            DraggedDeviceName = name;   // an instrument whose icon is hidden in this configuration
        // The source passed on must be a palette icon, as the tree ignores drops from other
        // controls. For an instrument without a visible icon any other icon stands in, and
        // DraggedDeviceName carries the name.
        const QPoint at = labelPoint(target);
        window->TreeView1->onDragDrop(icon != nullptr ? icon : anyIcon(), name, at.x(), at.y());
    }

    QPoint labelPoint(TreeNode* node) const
    {
        // The handler accepts a drop only on a node's label, so the point is moved past the icon
        // and 6 pixels into the text. With a row starting at 40 and icons 16 wide, x is 62.
        const QRect row = window->TreeView1->visualItemRect(node);
        return {row.left() + window->TreeView1->iconSize().width() + 6, row.center().y()};
    }

    Image* anyIcon() const { return window->paletteIcons().first(); }

    void click(TreeNode* node)
    {
        // The click handler works on the selected node, so the selection has to come first. No
        // mouse event is sent.
        window->TreeView1->setSelected(node);
        window->TreeView1Click();
    }

    // The frame's instrument windows, front first.
    QList<FakeInstrument*> instruments() const
    {
        // The cast leaves out the interface window, the backdrop and the datalogger, which are
        // children of the same frame. Right after SetUp the list is empty.
        QList<FakeInstrument*> found;
        for (Form* child : frame->mdiChildren())
            if (auto* fake = dynamic_cast<FakeInstrument*>(child))
                found.append(fake);
        return found;
    }

    FakeInstrument* instrument(const QString& caption) const
    {
        // The result is null both when no window has this caption and when the window found is not
        // a fake, so tests check it before use.
        return dynamic_cast<FakeInstrument*>(frame->findChildByCaption(caption));
    }

    // Sends the deferred deletions at once, so the form is really gone on return and the caller's
    // pointer must not be used again.
    void closeWindow(Form* form)
    {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Owns the widgets below it, among them tipsButton and status. Those plain pointers are no
    // longer valid once TearDown has reset the frame.
    std::unique_ptr<MdiFrame> frame;
    ToolButton* tipsButton = nullptr;
    Panel* status = nullptr;
    TInterfaceWindow* window = nullptr;

private:
    std::array<TextEntry, MessageTextCount> savedMessages_;
    std::array<TextEntry, DynamicCaptionCount> savedCaptions_;
    std::array<TextEntry, PropertyCaptionCount> savedProperties_;
    std::array<QString, BalloonTipCount> savedTips_;
    std::map<QString, WindowFactory> savedFactories_;
};

// ---------------------------------------------------------------- the window and its tree

TEST_F(InterfaceWindowTest, IsTheDeviceSelectorBesideTheFrameAndKnownToEveryWindow)
{
    EXPECT_EQ(InterfaceWindow, window);
    EXPECT_EQ(window->caption(), QStringLiteral("Device Selector"));
    EXPECT_TRUE(window->borderless());
    EXPECT_EQ(window->left(), 0);
    EXPECT_EQ(window->top(), 0);
    // The width comes from the screen, 1600 - 400 = 1200, and not from the 1400 wide frame. The
    // height is the frame's client height less the tool bar's 40, the status panel's 20 and 4
    // more.
    EXPECT_EQ(window->width(), 1600 - 400);
    EXPECT_EQ(window->height(), frame->clientHeight() - 40 - 20 - 4);
    // Asserted rather than expected, because the next line calls the hook and an empty one cannot
    // be called.
    ASSERT_TRUE(instrumentWindowHost().interfaceWindowWidth);
    EXPECT_EQ(instrumentWindowHost().interfaceWindowWidth(), window->width());
    EXPECT_EQ(window->Panel33->caption(), QStringLiteral("Connected Devices"));
    EXPECT_EQ(window->Panel3->caption(), QStringLiteral("Device Palette"));
    EXPECT_FALSE(window->ComboBox1->visible());
    EXPECT_FALSE(window->Button2->visible());
    EXPECT_FALSE(window->Button3->visible());
}

TEST_F(InterfaceWindowTest, PortTreeFromThePlatformPortList)
{
    // Removes the five ports of SetUp, so that only the two mapped here can appear. A mapped name
    // is listed in upper case: "com1" becomes "COM1".
    clearTestComMappings();
    mapComNameForTest(QStringLiteral("com1"), QStringLiteral("/dev/null"));
    mapComNameForTest(QStringLiteral("COM3"), QStringLiteral("/dev/null"));
    window->RefreshPortTree();

    ASSERT_EQ(window->TreeView1->topLevelItemCount(), 1);
    TreeNode* root = window->root();
    EXPECT_EQ(root->text(), Computer);
    EXPECT_EQ(root->imageIndex(), 0);
    EXPECT_EQ(childTexts(root), (Texts{"COM1", "COM3", "Webcam Video", "Ethernet"}));
    // Every node must be open after a refresh. The picture tells the levels apart: 0 is the
    // computer and 1 a port, while instruments get 2.
    for (TreeNode* node : window->TreeView1->nodes()) {
        EXPECT_TRUE(node->isExpanded()) << node->text().toStdString();
        if (node != root) {
            EXPECT_EQ(node->imageIndex(), 1);
        }
    }
    EXPECT_EQ(texts(window->ComboBox1->items()), (Texts{"COM1", "COM3", "Webcam Video", "Ethernet"}));
}

TEST_F(InterfaceWindowTest, PortTreeFromComportsTxtAlone)
{
    clearTestComMappings();
    // An empty folder keeps the real serial ports of the test machine out of the list. The object
    // must live to the end of the test, because its folder is deleted with it.
    QTemporaryDir noDevices;
    window->portScanPlaces.deviceFolder = noDevices.path();

    window->RefreshPortTree();
    EXPECT_EQ(childTexts(window->root()), (Texts{"Webcam Video", "Ethernet"}));

    QFile list(QDir(testExecutableFolder()).filePath(QStringLiteral("comports.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Names from the file keep their spelling, so "com6" stays in lower case, unlike a mapped
    // port. The Windows line ends must not become part of the names.
    list.write("COM5\r\ncom6\r\n");
    // Closing writes the buffered text to disk, which the refresh on the next line needs in order
    // to read it.
    list.close();
    window->RefreshPortTree();
    EXPECT_EQ(childTexts(window->root()), (Texts{"COM5", "com6", "Webcam Video", "Ethernet"}));

    // Written in lower case, still a serial port: it takes a serial instrument.
    drop(Vexa7, port(QStringLiteral("com6")));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
    ASSERT_NE(instrument(QStringLiteral("Dravenor Vexa-7 on com6")), nullptr);
    EXPECT_EQ(instrument(QStringLiteral("Dravenor Vexa-7 on com6"))->text("Panel1"), QStringLiteral("com6"));
}

TEST_F(InterfaceWindowTest, ClickingTheComputerOrAPortOnlyExpandsIt)
{
    TreeNode* com1 = port(QStringLiteral("COM1"));
    DraggedDeviceName = Vexa7;   // a name left from an earlier drag changes nothing here
    for (TreeNode* node : {window->root(), com1, port(Webcam), port(Ethernet)}) {
        // A refresh leaves the nodes open, so each is closed first. Otherwise the check below
        // would pass without the click doing anything.
        node->setExpanded(false);
        click(node);
        EXPECT_TRUE(node->isExpanded()) << node->text().toStdString();
    }
    EXPECT_TRUE(instruments().isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

// ---------------------------------------------------------------- palette

TEST_F(InterfaceWindowTest, PaletteHasTheSevenMakersTabsWithTheirIcons)
{
    struct TabCase {
        TabSheet* sheet;
        const char* caption;
        std::vector<int> entries;   // DeviceNames entries of the icons, in order
    };
    // The rows stand in page order. The sheet numbers do not follow that order, so both the
    // position and the sheet are checked.
    const std::vector<TabCase> cases = {
        {window->TabSheet2, "Dravenor", {6, 28, 71, 33, 60, 48, 64, 61, 23, 49, 39, 62}},
        {window->TabSheet1, "ASL", {18, 19, 2, 15, 3, 9, 24}},
        {window->TabSheet4, "Labfacility", {29, 30}},
        {window->TabSheet7, "QuorvelTools", {26, 83, 89}},
        {window->TabSheet24, "Cropico", {36}},
        {window->TabSheet22, "Eurotherm", {53}},
        {window->TabSheet29, "Kambic", {91}},
    };
    ASSERT_EQ(window->PageControl1->pageCount(), int(cases.size()));
    EXPECT_EQ(window->PageControl1->activePage(), window->TabSheet2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TabCase& tab = cases[i];
        SCOPED_TRACE(tab.caption);
        EXPECT_EQ(window->PageControl1->page(int(i)), tab.sheet);
        EXPECT_EQ(tab.sheet->caption(), QString::fromLatin1(tab.caption));
        EXPECT_TRUE(tab.sheet->tabVisible());
        std::vector<int> entries;
        for (Image* icon : window->paletteIcons()) {
            // An icon sits in a frame of its own inside the sheet, so it is not the sheet's direct
            // child. isAncestorOf finds it at any depth.
            if (!tab.sheet->isAncestorOf(icon))
                continue;
            entries.push_back(icon->tag());
            EXPECT_FALSE(icon->picture().isNull());
            EXPECT_FALSE(icon->hint().isEmpty());
        }
        EXPECT_EQ(entries, tab.entries);
    }
    EXPECT_EQ(window->paletteIcon(QStringLiteral("Kambic OB Bath"))->hint(), QStringLiteral("F15 Precision Thermometer"));
    EXPECT_EQ(window->paletteIcon(Vexa2)->hint(), QStringLiteral("Vexa-2 Bridge"));
}

TEST_F(InterfaceWindowTest, PressingAnIconStartsADragOfItsName)
{
    Image* icon = window->paletteIcon(QStringLiteral("Dravenor Vexa -10"));
    ASSERT_NE(icon, nullptr);
    const QPoint at(10, 10);
    // The press goes through Qt's event delivery instead of calling PaletteIconStartDrag, so the
    // link between the icon and that method is tested too.
    QMouseEvent press(QEvent::MouseButtonPress, at, icon->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(icon, &press);
    EXPECT_EQ(DraggedDeviceName, QStringLiteral("Dravenor Vexa -10"));

    // The name stays until the next drag.
    window->TreeView1->setSelected(port(QStringLiteral("COM1")));
    EXPECT_EQ(DraggedDeviceName, QStringLiteral("Dravenor Vexa -10"));
}

TEST_F(InterfaceWindowTest, ScrollBarMovesThePaletteUp)
{
    EXPECT_EQ(window->ScrollBar1->max(), window->PageControl1->height() - 100);
    // The range has to be above zero for the next step to mean anything: on a bar with no range,
    // position 50 could not be reached.
    EXPECT_GT(window->ScrollBar1->max(), 0);
    window->ScrollBar1->setPosition(50);
    EXPECT_EQ(window->PageControl1->top(), -50);
    window->ScrollBar1->setPosition(0);
    EXPECT_EQ(window->PageControl1->top(), 0);
}

TEST_F(InterfaceWindowTest, StatusPanelShowsTheHintUnderThePointer)
{
    // Sends a move with no button held straight to the widget, so the test does not depend on
    // where the real pointer is.
    auto move = [](QWidget* target) {
        const QPoint at(5, 5);
        QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    Image* icon = window->paletteIcon(Vexa7);
    move(icon);
    EXPECT_EQ(status->caption(), QStringLiteral("Vexa-7 Thermometer"));
    move(icon->parentWidget());   // the icon's frame
    EXPECT_EQ(status->caption(), QStringLiteral("Vexa-7 Thermometer"));
    // The sheet itself has no hint, so the text of the icon visited before must be cleared and not
    // left standing.
    move(window->TabSheet2);
    EXPECT_EQ(status->caption(), QString());
    // A scroll area receives its mouse events at the viewport, so the move goes there and not to
    // the tree itself.
    move(window->TreeView1->viewport());
    EXPECT_EQ(status->caption(), QStringLiteral("Drag and Drop devices from Device Pallet to connect"));
}

TEST_F(InterfaceWindowTest, TipsFollowTheFramesTipsButton)
{
    // Button1Click takes the wanted state from the caption of the frame's button. That button
    // still says "Show Tips" here, so tips stay off.
    window->Button1Click();
    EXPECT_FALSE(window->tipsOn());

    tipsButton->setCaption(DynamicCaptions[3].current);   // "Hide Tips"
    window->Button1Click();
    ASSERT_TRUE(window->tipsOn());
    // Collected in a map because the order in which tips were registered does not matter.
    // Comparing the whole map also catches a tip on a control that should have none.
    std::map<QWidget*, QString> tips;
    for (const BalloonTipWindow::Tool& tool : window->tips()->tools())
        tips[tool.control] = tool.text;
    const std::map<QWidget*, QString> expected = {
        {window->TabSheet1, BalloonTips[0]}, {window->TabSheet2, BalloonTips[0]}, {window->TabSheet4, BalloonTips[0]},
        {window->TabSheet7, BalloonTips[1]}, {window->TreeView1, BalloonTips[2]}};
    EXPECT_EQ(tips, expected);
    EXPECT_FALSE(window->TreeView1->toolTip().isEmpty());

    tipsButton->setCaption(QStringLiteral("Show Tips"));
    window->Button1Click();
    EXPECT_FALSE(window->tipsOn());
    EXPECT_TRUE(window->TreeView1->toolTip().isEmpty());
}

TEST_F(InterfaceWindowTest, PaintBoxIsPaintedWithTheFramesTiledBackground)
{
    int painted = 0;
    interfaceFrameServices().paintTiledBackground = [&](QPainter& canvas) {
        EXPECT_TRUE(canvas.isActive());
        ++painted;
    };
    // grab() draws the widget at once, so the count can be checked on the next line without
    // waiting for a paint event.
    window->PaintBox5->grab();
    EXPECT_EQ(painted, 1);
}

// ---------------------------------------------------------------- placing

TEST_F(InterfaceWindowTest, RefusedDropsShowTheirMessageAndChangeNothing)
{
    // This instrument is the target for the cases that drop on an instrument. The log is emptied
    // afterwards, so anything found in it at the end comes from a refused drop.
    drop(Vexa7, port(QStringLiteral("COM1")));
    TreeNode* vexa7 = port(QStringLiteral("COM1"))->item(0);
    events.clear();

    struct RefusedCase {
        const char* what;
        QString name;
        TreeNode* target;
        QString message;
    };
    // The messages differ in detail: a serial instrument dropped on another one adds its name in
    // brackets, while the F250 gets the bare text. A switchbox is refused even on a free port,
    // since it belongs on an F250 channel.
    const std::vector<RefusedCase> cases = {
        {"on the computer", Vexa7, window->root(), "You cannot connect devices here, please select a port."},
        {"serial on the webcam", Vexa7, port(Webcam), "Please drag and drop away from the video connection."},
        {"video link on a port", QStringLiteral("Quorvel Video Link"), port(QStringLiteral("COM1")),
         "Please drag and drop on to the video connection."},
        {"serial on Ethernet", Vexa7, port(Ethernet), "TCP enabled devices only on Ethernet"},
        {"network on a port", QStringLiteral("Dravenor Advanced"), port(QStringLiteral("COM1")),
         "Dravenor Advanced on Ethernet only."},
        {"serial on an instrument", Vexa22, vexa7, ComPortMessage + " (Dravenor Vexa-22)"},
        {"serial-only bath on an instrument", QStringLiteral("Kambic OB Bath"), vexa7,
         ComPortMessage + " (Kambic OB Bath)"},
        {"F250 on an instrument", F250, vexa7, ComPortMessage},
        {"switchbox on a port", SB250Eight, port(QStringLiteral("COM2")), "Please Connect Directly to an F250 channel"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the dialogs for each case makes the comparison below prove that exactly one
        // message came up for this drop.
        scriptedDialogs().clear();
        const int nodesBefore = window->TreeView1->count();
        drop(c.name, c.target);
        EXPECT_EQ(texts(scriptedDialogs().texts("information")), texts({c.message}));
        EXPECT_EQ(window->TreeView1->count(), nodesBefore);
    }
    // The one window is the Vexa-7 opened at the start.
    EXPECT_EQ(instruments().size(), 1);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(InterfaceWindowTest, OnlyADropOfAPaletteIconOnANodesLabelPlacesIt)
{
    TreeNode* com1 = port(QStringLiteral("COM1"));
    // Sets the dragged name as a real drag would. The drops refused below therefore fail because
    // of their place or source, and not for want of a name.
    window->PaletteIconStartDrag(window->paletteIcon(Vexa7));
    // The row is wider than its text, so a point 2 pixels from its right edge lies in the node's
    // row but beside the label.
    const QRect row = window->TreeView1->visualItemRect(com1);

    // Beside the label, in the node's row.
    window->TreeView1->onDragDrop(anyIcon(), Vexa7, row.right() - 2, row.center().y());
    EXPECT_EQ(com1->count(), 0);

    // From a control that is not a palette picture.
    const QPoint at = labelPoint(com1);
    window->TreeView1->onDragDrop(window->Panel3, Vexa7, at.x(), at.y());
    EXPECT_EQ(com1->count(), 0);

    // Text dragged in from another program: Qt's drop event names no source of ours.
    // Not even the root's refusal shows for it.
    QMimeData payload;
    payload.setText(Vexa7);
    int delivered = 0;
    // The tree's handler is wrapped to count calls. Without the count, an event that never reached
    // the tree would look the same as one the handler turned down.
    const auto handler = window->TreeView1->onDragDrop;
    window->TreeView1->onDragDrop = [&](QObject* source, const QString& text, int x, int y) {
        ++delivered;
        handler(source, text, x, y);
    };
    for (TreeNode* node : {com1, window->root()}) {
        const QPoint on = labelPoint(node);
        QDragEnterEvent enter(on, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->TreeView1->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());   // every drag may pass over the tree
        QDropEvent foreign(on, Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->TreeView1->viewport(), &foreign);
    }
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(com1->count(), 0);
    EXPECT_TRUE(instruments().isEmpty());
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());

    // The same name at the same point now comes from a palette icon and is accepted, which shows
    // that only the source made the difference before.
    window->TreeView1->onDragDrop(window->paletteIcon(Vexa7), Vexa7, at.x(), at.y());
    ASSERT_EQ(com1->count(), 1);
    EXPECT_EQ(com1->item(0)->text(), Vexa7);
    EXPECT_EQ(com1->item(0)->imageIndex(), 2);
    EXPECT_EQ(window->TreeView1->selected(), com1->item(0));
}

// ---------------------------------------------------------------- opening windows

TEST_F(InterfaceWindowTest, FirstInstrumentAfterStartGetsTag4AndTheCommonSettings)
{
    drop(Vexa7, port(QStringLiteral("COM1")));
    FakeInstrument* vexa = instrument(QStringLiteral("Dravenor Vexa-7 on COM1"));
    ASSERT_NE(vexa, nullptr);
    EXPECT_EQ(vexa->className(), QStringLiteral("TVexa7Window"));
    // The fixture's three windows are open before this one, and the first instrument gets tag 4.
    EXPECT_EQ(vexa->tag(), 4);
    EXPECT_EQ(vexa->text("Panel1"), QStringLiteral("COM1"));
    // Column numbers match the table's indexes: column 1 takes PropertyCaptions[1], which is
    // "Value", and so on up to 4.
    for (int col = 1; col <= 4; ++col)
        EXPECT_EQ(vexa->grid->cells(col, 0), PropertyCaptions[std::size_t(col)].current);
    EXPECT_EQ(vexa->grid->cells(1, 0), QStringLiteral("Value"));
    EXPECT_EQ(frame->mdiChild(0), vexa);
    EXPECT_EQ(window->windowOfNode(port(QStringLiteral("COM1"))->item(0)), vexa);

    drop(QStringLiteral("Dravenor Selbryn"), port(QStringLiteral("COM2")));   // not built: nothing is created
    EXPECT_EQ(port(QStringLiteral("COM2"))->count(), 1);
    drop(Vexa22, port(QStringLiteral("COM2")));
    // The unbuilt instrument added a node but no window, so it used up no tag and this second
    // window gets 5.
    EXPECT_EQ(instrument(QStringLiteral("Dravenor Vexa-22 on COM2"))->tag(), 5);
}

TEST_F(InterfaceWindowTest, DroppingTheSameInstrumentTwiceGivesOneWindow)
{
    TreeNode* com1 = port(QStringLiteral("COM1"));
    drop(Vexa7, com1);
    FakeInstrument* vexa = instrument(QStringLiteral("Dravenor Vexa-7 on COM1"));
    // Brings another window to the front, so that the repeated drop below has a visible effect
    // when it raises the first one again.
    drop(Vexa22, port(QStringLiteral("COM2")));
    ASSERT_EQ(frame->mdiChild(0)->caption(), QStringLiteral("Dravenor Vexa-22 on COM2"));

    drop(Vexa7, com1);
    // Each drop adds a node, but both nodes stand for the same window. The log confirms that it
    // was created only once.
    EXPECT_EQ(childTexts(com1), (Texts{"Dravenor Vexa-7", "Dravenor Vexa-7"}));
    EXPECT_EQ(instruments().size(), 2);
    EXPECT_EQ(frame->mdiChild(0), vexa);
    EXPECT_EQ(events.count(QStringLiteral("TVexa7Window: created")), 1);

    // Clicking either node shows that one window.
    drop(Vexa22, port(QStringLiteral("COM2")));
    click(com1->item(1));
    EXPECT_EQ(frame->mdiChild(0), vexa);
}

TEST_F(InterfaceWindowTest, ReuseFindsTheNodesOwnWindowNotOneWhoseCaptionContainsIt)
{
    // COM10 is filled first on purpose. "Dravenor Vexa-7 on COM1" is part of its caption, and
    // "Dravenor Vexa-2" is part of "Dravenor Vexa-22", so a search by partial caption would reuse
    // the wrong window in both later drops.
    drop(Vexa7, port(QStringLiteral("COM10")));
    drop(Vexa22, port(QStringLiteral("COM1")));

    drop(Vexa7, port(QStringLiteral("COM1")));
    drop(Vexa2, port(QStringLiteral("COM1")));

    FakeInstrument* vexa7 = instrument(QStringLiteral("Dravenor Vexa-7 on COM1"));
    FakeInstrument* vexa2 = instrument(QStringLiteral("Dravenor Vexa-2 on COM1"));
    ASSERT_NE(vexa7, nullptr);
    ASSERT_NE(vexa2, nullptr);
    EXPECT_EQ(vexa2->className(), QStringLiteral("TVexa2Window"));
    EXPECT_EQ(instruments().size(), 4);

    click(port(QStringLiteral("COM10"))->item(0));
    EXPECT_EQ(frame->mdiChild(0)->caption(), QStringLiteral("Dravenor Vexa-7 on COM10"));
    // Item 1 is the Vexa-7, because the Vexa-22 was dropped on COM1 before it.
    click(port(QStringLiteral("COM1"))->item(1));
    EXPECT_EQ(frame->mdiChild(0), vexa7);
}

TEST_F(InterfaceWindowTest, AClosingWindowDeletesExactlyItsOwnNode)
{
    TreeNode* com1 = port(QStringLiteral("COM1"));
    TreeNode* com10 = port(QStringLiteral("COM10"));
    drop(Vexa7, com1);
    drop(Vexa7, com10);
    FakeInstrument* onCom1 = instrument(QStringLiteral("Dravenor Vexa-7 on COM1"));

    closeWindow(instrument(QStringLiteral("Dravenor Vexa-7 on COM10")));
    EXPECT_EQ(com10->count(), 0);
    ASSERT_EQ(com1->count(), 1);
    EXPECT_EQ(window->windowOfNode(com1->item(0)), onCom1);

    // Of a double drop, the node that created the window goes; the other can open it anew.
    drop(Vexa7, com1);
    // The window belongs to the first node, which goes with it. The second node moves up to index
    // 0 and stays without a window until it is clicked.
    closeWindow(onCom1);
    ASSERT_EQ(com1->count(), 1);
    EXPECT_EQ(window->windowOfNode(com1->item(0)), nullptr);
    click(com1->item(0));
    FakeInstrument* again = instrument(QStringLiteral("Dravenor Vexa-7 on COM1"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(window->nodeOfWindow(again), com1->item(0));
    // Both earlier instruments are closed by now, so the new window is again the first beside the
    // fixture's three and gets tag 4, not a higher one.
    EXPECT_EQ(again->tag(), 4);
}

TEST_F(InterfaceWindowTest, OmbrelThermometerGetsTheWindowOfItsPort)
{
    // The same name gives two window classes, chosen by the port: the network version under
    // Ethernet, the serial one on a COM port.
    drop(OmbrelMS, port(Ethernet));
    drop(OmbrelMS, port(QStringLiteral("COM2")));
    EXPECT_TRUE(scriptedDialogs().texts().isEmpty());
    EXPECT_EQ(instrument(QStringLiteral("Dravenor Ombrel-MS on Ethernet"))->className(), QStringLiteral("TOmbrelTCPWindow"));
    EXPECT_EQ(instrument(QStringLiteral("Dravenor Ombrel-MS on COM2"))->className(), QStringLiteral("TOmbrelWindow"));

    // A node under "Ethernet" whose window is gone, clicked: the network window again.
    drop(OmbrelMS, port(Ethernet));
    closeWindow(instrument(QStringLiteral("Dravenor Ombrel-MS on Ethernet")));
    // The second drop left a spare node, because closing the window deletes only the node that
    // created it. That spare node is what gets clicked next.
    ASSERT_EQ(port(Ethernet)->count(), 1);
    click(port(Ethernet)->item(0));
    FakeInstrument* again = instrument(QStringLiteral("Dravenor Ombrel-MS on Ethernet"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->className(), QStringLiteral("TOmbrelTCPWindow"));
}

TEST_F(InterfaceWindowTest, ModelButtonsRunBeforeTheGridSoTheGridSetHereStays)
{
    drop(QStringLiteral("ASL F200 8-Chan"), port(QStringLiteral("COM1")));
    FakeInstrument* f200 = instrument(QStringLiteral("ASL F200 8-Chan on COM1"));
    ASSERT_NE(f200, nullptr);
    EXPECT_TRUE(f200->checked("RadioButton185"));
    EXPECT_TRUE(f200->shown("GroupBox3"));
    EXPECT_FALSE(f200->shown("GroupBox4"));
    // Row 0 holds the headers, so eight channels need 9 rows and channel n stands in row n.
    EXPECT_EQ(f200->grid->rowCount(), 9);
    EXPECT_EQ(f200->grid->cells(0, 1), QStringLiteral("Channel 1"));
    EXPECT_EQ(f200->grid->cells(0, 8), QStringLiteral("Channel 8"));

    drop(F250, port(QStringLiteral("COM4")));
    FakeInstrument* f250 = instrument(QStringLiteral("ASL F250 Precision Thermometer on COM4"));
    ASSERT_NE(f250, nullptr);
    // Selected with the tag, port and caption already set, before the grid.
    EXPECT_TRUE(events.contains(QStringLiteral("ASL F250 Precision Thermometer on COM4: RadioButton17Click with 5")));
    // The click raised the grid from 5 rows to 7 and the creator then set 3. In the opposite order
    // the 7 would have remained.
    EXPECT_EQ(f250->grid->rowCount(), 3);
    EXPECT_EQ(f250->grid->cells(1, 0), QStringLiteral("Value"));
}

TEST_F(InterfaceWindowTest, AMastersSwitchboxIsStartedAndTestedAfterShowing)
{
    DraggedDeviceName = DeviceNames[DeviceNameIndex::PrtSwitch];
    // Takes the steps of a placement one by one. The node must exist and be selected before the
    // window is opened, because OpenDeviceForSelectedNode works from the selection.
    TreeNode* node = window->addNode(port(QStringLiteral("COM7")), DraggedDeviceName);
    window->expandNode(port(QStringLiteral("COM7")));
    window->selectNode(node);
    window->OpenDeviceForSelectedNode(QString());

    const QString caption = QStringLiteral("Dravenor PRT Switch on COM7");
    // The whole log is compared, so order counts: both buttons are pressed only after the window
    // is shown, and the caption is already set by then.
    EXPECT_EQ(texts(events), texts({QStringLiteral("TSwitchboxWindow: created"), caption + QStringLiteral(": shown"),
                                    caption + QStringLiteral(": Button1Click"), caption + QStringLiteral(": Button4Click")}));
    // No headers for a switchbox.
    EXPECT_EQ(instrument(caption)->grid->cells(1, 0), QString());
}

TEST_F(InterfaceWindowTest, VideoLinkOnTheWebcamGetsNoPort)
{
    drop(QStringLiteral("Quorvel Video Link"), port(Webcam));
    FakeInstrument* video = instrument(QStringLiteral("Quorvel Video Link on Webcam Video"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->className(), QStringLiteral("TVideoWindow"));
    // The panel keeps its empty caption, since a video link has no COM port to show.
    EXPECT_EQ(video->text("Panel1"), QString());
    EXPECT_EQ(video->tag(), 4);

    drop(QStringLiteral("Quorvel Universal"), port(QStringLiteral("COM2")));
    FakeInstrument* universal = instrument(QStringLiteral("Quorvel Universal on COM2"));
    ASSERT_NE(universal, nullptr);
    // This window shows its port in Panel4. Checking that Panel1 is empty as well proves the port
    // was not written to both.
    EXPECT_EQ(universal->text("Panel4"), QStringLiteral("COM2"));
    EXPECT_EQ(universal->text("Panel1"), QString());
}

TEST_F(InterfaceWindowTest, F250ChannelsAndSwitchboxesShowTheirTabs)
{
    TreeNode* com4 = port(QStringLiteral("COM4"));
    drop(F250, com4);
    TreeNode* f250Node = com4->item(0);
    // Placing an F250 also adds its two channel nodes. They are the only places that accept a
    // switchbox.
    EXPECT_EQ(childTexts(f250Node), (Texts{"A0", "B0"}));
    FakeInstrument* f250 = instrument(QStringLiteral("ASL F250 Precision Thermometer on COM4"));
    ASSERT_NE(f250, nullptr);

    click(f250Node->item(0));
    EXPECT_EQ(f250->visibleTabs(), (Texts{"TabSheet1", "TabSheet2", "TabSheet3"}));

    drop(SB250Sixteen, f250Node->item(0));
    // The channel node is renamed once it has a switchbox: "A0" becomes "Channel A", while the
    // other channel keeps its text.
    EXPECT_EQ(childTexts(f250Node), (Texts{"Channel A", "B0"}));
    EXPECT_TRUE(f250->checked("CheckBox4"));
    EXPECT_TRUE(f250->checked("RadioButton18"));
    EXPECT_EQ(f250->text("Label23"), QStringLiteral("SB250-16"));
    EXPECT_EQ(f250->visibleTabs(), (Texts{"TabSheet4"}));
    // Placing a switchbox clears the dragged name, whereas after a press on a palette icon the
    // name stays until the next drag.
    EXPECT_TRUE(DraggedDeviceName.isEmpty());
    // A switchbox opens no window of its own. It is set up on a tab of the F250's window,
    // TabSheet4 for channel A and TabSheet5 for channel B.
    EXPECT_EQ(instruments().size(), 1);

    drop(SB250Eight, f250Node->item(1));
    EXPECT_EQ(childTexts(f250Node), (Texts{"Channel A", "Channel B"}));
    EXPECT_FALSE(f250->checked("CheckBox6"));
    EXPECT_TRUE(f250->checked("RadioButton20"));
    EXPECT_EQ(f250->text("Label28"), QStringLiteral("SB250-8"));
    EXPECT_EQ(f250->visibleTabs(), (Texts{"TabSheet5"}));

    // A second switchbox on a channel that has one.
    scriptedDialogs().clear();
    // An occupied channel refuses another switchbox with the same message that a plain port gives.
    drop(SB250Eight, f250Node->item(1));
    EXPECT_EQ(texts(scriptedDialogs().texts()), texts({QStringLiteral("Please Connect Directly to an F250 channel")}));

    click(f250Node->item(0));
    EXPECT_EQ(f250->visibleTabs(), (Texts{"TabSheet4"}));
    // The switchbox node lies one level below its channel, and clicking it has to lead to the same
    // tab as the channel itself.
    click(f250Node->item(1)->item(0));   // the switchbox on channel B
    EXPECT_EQ(f250->visibleTabs(), (Texts{"TabSheet5"}));
    // The F250's own node brings back the three general tabs and hides the switchbox tab shown
    // before.
    click(f250Node);
    EXPECT_EQ(f250->visibleTabs(), (Texts{"TabSheet1", "TabSheet2", "TabSheet3"}));
}

// ---------------------------------------------------------------- interface files

TEST_F(InterfaceWindowTest, InterfaceFilesSaveAndRebuildTheRealTree)
{
    // The bench covers a network port and the pair COM1 and COM10, so a load that mixed up similar
    // port names would show in the child lists below.
    drop(Vexa7, port(QStringLiteral("COM10")));
    drop(OmbrelMS, port(Ethernet));
    drop(Vexa22, port(QStringLiteral("COM1")));
    const QString path = QDir(testExecutableFolder()).filePath(QStringLiteral("bench.int"));
    ASSERT_TRUE(SaveInterfaceFile(path, *window));

    // One window and its node are removed after saving, so finding the Vexa-22 again proves that
    // it came from the file.
    closeWindow(instrument(QStringLiteral("Dravenor Vexa-22 on COM1")));
    ASSERT_TRUE(LoadInterfaceFile(path, *window));
    // Windows closed by the load may still be waiting for deletion. Sending those events now keeps
    // them out of the count of three below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(childTexts(port(QStringLiteral("COM1"))), (Texts{"Dravenor Vexa-22"}));
    EXPECT_EQ(childTexts(port(QStringLiteral("COM10"))), (Texts{"Dravenor Vexa-7"}));
    EXPECT_EQ(childTexts(port(Ethernet)), (Texts{"Dravenor Ombrel-MS"}));
    EXPECT_EQ(instruments().size(), 3);
    EXPECT_EQ(instrument(QStringLiteral("Dravenor Ombrel-MS on Ethernet"))->className(), QStringLiteral("TOmbrelTCPWindow"));
    // Spared: the interface window and the backdrop; the datalogger went with the rest.
    EXPECT_NE(frame->findChildByCaption(QStringLiteral("Device Selector")), nullptr);
    EXPECT_NE(frame->findChildByCaption(QStringLiteral("NoDevices")), nullptr);
    EXPECT_EQ(frame->findChildByCaption(QStringLiteral("Datalogger")), nullptr);
    for (TreeNode* node : window->TreeView1->nodes()) {
        // The computer is level 0 and the ports are level 1, so level 2 holds the instruments.
        // Each one must be tied to a window again, and not merely have its text restored.
        if (node->level() == 2) {
            EXPECT_NE(window->windowOfNode(node), nullptr) << node->text().toStdString();
        }
    }
}

} // namespace
