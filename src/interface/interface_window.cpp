#include "interface/interface_window.h"

#include "devices/common/widgets/balloon_tip_window.h"
#include "devices/common/frames/instrument_window_host.h"
#include "devices/link/link_channel.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/mdi_frame.h"
#include "forms/page_control.h"
#include "forms/paint_box.h"
#include "forms/panel.h"
#include "forms/scroll_bar.h"
#include "forms/tab_sheet.h"
#include "forms/tool_button.h"
#include "forms/tree_view.h"
#include "interface/device_names.h"
#include "interface/device_registry.h"
#include "interface/drop_rules.h"
#include "interface/interface_file_commands.h"
#include "interface/interface_frame_services.h"
#include "interface/palette_pictures.h"
#include "interface/palette_tab.h"
#include "interface/port_list_problems.h"
#include "interface/window_creation.h"
#include "platform/dialogs.h"
#include "services/frame_state.h"
#include "services/screen_width.h"
#include "services/text_tables.h"
#include "services/window_captions.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTabBar>
#include <iterator>

TInterfaceWindow* InterfaceWindow = nullptr;
QString DraggedDeviceName;

namespace {

// The palette is taller than its place; a turn of the mouse wheel anywhere over it moves
// its scroll bar, as it does over the bar itself.
class WheelToScrollBar : public QObject {
public:
    WheelToScrollBar(QObject* parent, ScrollBar* bar) : QObject(parent), bar_(bar) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        QCoreApplication::sendEvent(bar_, event);
        return true;
    }

private:
    ScrollBar* bar_;
};

constexpr int ComputerImage = 0;
constexpr int PortImage = 1;
constexpr int InstrumentImage = 2;

constexpr int PaletteWidth = 260;
constexpr int PageControlWidth = 238;
constexpr int HeadingHeight = 24;
constexpr int PaletteScrollMargin = 100;

// Icons on a tab: the logo across the top, then two columns of framed pictures, each
// with its caption under it.
constexpr int LogoTop = 8;
constexpr int LogoHeight = 48;
constexpr int IconTop = 68;
constexpr int IconFrameSize = 76;
constexpr int IconPictureSize = 64;
constexpr int IconColumnWidth = 110;
constexpr int IconRowHeight = 134;
constexpr int IconCaptionHeight = 48;   // three lines

constexpr int TipsTab = 0;            // BalloonTips entries
constexpr int QuorvelToolsTip = 1;
constexpr int TreeTip = 2;
constexpr int HideTipsCaption = 3;    // DynamicCaptions entries
constexpr int TreeHintCaption = 5;

const QString& deviceName(int index) { return DeviceNames[std::size_t(index)]; }

// A window that still belongs to the program: alive, and not yet closed for good.
Form* liveWindow(QObject* object)
{
    auto* window = dynamic_cast<Form*>(object);
    if (window == nullptr)
        return nullptr;
    if (MdiFrame* frame = mdiFrame(); frame != nullptr && !frame->mdiChildren().contains(window))
        return nullptr;
    return window;
}

void expandWithDescendants(TreeNode* node)
{
    node->setExpanded(true);
    for (int i = 0; i < node->count(); ++i)
        expandWithDescendants(node->item(i));
}

const ChannelNodeForm* channelFormOf(const Form& window)
{
    const WindowClassEntry* entry = deviceRegistry().windowClass(window.className());
    return entry != nullptr && entry->channelNodes ? &*entry->channelNodes : nullptr;
}

void showTabs(Form& window, const QStringList& tabs, bool visible)
{
    for (const QString& tab : tabs)
        showComponent(window, tab, visible);
}

// The tabs of the instrument and its free channels; the switchbox tabs hidden.
void showChannelSetup(Form& window, const ChannelNodeForm& form)
{
    showTabs(window, form.channelSetupTabs, true);
    showComponent(window, form.channelA.switchboxTab, false);
    showComponent(window, form.channelB.switchboxTab, false);
}

bool isSwitchboxName(const QString& name)
{
    return name == deviceName(DeviceNameIndex::SB250Sixteen) || name == deviceName(DeviceNameIndex::SB250Eight);
}

// A switchbox just placed on the channel: size, configuration and its tab.
void configureSwitchboxChannel(Form& window, const SwitchboxChannelForm& channel, const SwitchboxChannelForm& other)
{
    if (DraggedDeviceName == deviceName(DeviceNameIndex::SB250Sixteen))
        checkComponent(window, channel.sixteenChannelBox, true);
    for (const auto& [selected, next] : channel.configurationChanges) {
        if (componentChecked(window, selected))
            checkComponent(window, next, true);
    }
    setComponentText(window, channel.sizeLabel,
                     componentChecked(window, channel.sixteenChannelBox) ? QStringLiteral("SB250-16")
                                                                         : QStringLiteral("SB250-8"));
    showComponent(window, channel.switchboxTab, true);
    showComponent(window, other.switchboxTab, false);
    DraggedDeviceName.clear();
}

// Clear All for when no frame provides it: every child but the interface window and
// the backdrop is closed, which runs its close handler, then freed at once.
void closeDeviceWindowsHere()
{
    MdiFrame* frame = mdiFrame();
    if (frame == nullptr)
        return;
    QList<QPointer<Form>> children;
    for (Form* child : frame->mdiChildren())
        children.prepend(child);
    for (const QPointer<Form>& child : children) {
        if (!child || child->caption() == InterfaceWindowCaption || child->caption() == BackdropCaption)
            continue;
        child->close();
        delete child.data();
    }
}

} // namespace

TInterfaceWindow::TInterfaceWindow()
    : Form(QStringLiteral("TInterfaceWindow"))
{
    setCaption(InterfaceWindowCaption);

    Panel1 = new Panel(this, QStringLiteral("Panel1"));
    Panel1->setHeight(41);
    Panel1->setAlign(Align::Top);
    Button1 = new Button(Panel1, QStringLiteral("Button1"));
    keepHidden(Button1);
    Button1->onClick = [this] { Button1Click(Button1); };
    keepHidden(Panel1);

    buildPalette();
    buildTreeSide();

    ComboBox1 = new ComboBox(this, QStringLiteral("ComboBox1"));
    ComboBox1->setStyle(ComboStyle::DropDownList);
    keepHidden(ComboBox1);

    InterfaceWindow = this;
    InstrumentWindowHost& host = instrumentWindowHost();
    host.deleteOwnTreeNode = [this](Form& window) { DeleteNodeOfWindow(window); };
    // The frame gives the width when it is there.
    if (!host.interfaceWindowWidth) {
        host.interfaceWindowWidth = [this] { return width(); };
        ownsWidthHook_ = true;
    }

    FormCreate();
}

TInterfaceWindow::~TInterfaceWindow()
{
    if (InterfaceWindow == this) {
        InterfaceWindow = nullptr;
        instrumentWindowHost().deleteOwnTreeNode = {};
        if (ownsWidthHook_)
            instrumentWindowHost().interfaceWindowWidth = {};
    }
}

// A caption strip across the top of its parent.
static Panel* headingPanel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* panel = new Panel(parent, name);
    panel->setHeight(HeadingHeight);
    panel->setAlign(Align::Top);
    panel->setCaption(caption);
    return panel;
}

void TInterfaceWindow::buildPalette()
{
    Panel2 = new Panel(this, QStringLiteral("Panel2"));
    Panel2->setWidth(PaletteWidth);
    Panel2->setAlign(Align::Left);
    Panel2->setBevelOuter(BevelKind::None);

    Panel3 = headingPanel(Panel2, QStringLiteral("Panel3"), QStringLiteral("Device Palette"));

    ScrollBar1 = new ScrollBar(Panel2, QStringLiteral("ScrollBar1"));
    ScrollBar1->setOrientation(Qt::Vertical);
    ScrollBar1->setWidth(17);
    ScrollBar1->setAlign(Align::Right);
    ScrollBar1->onChange = [this] { ScrollBar1Change(ScrollBar1); };

    // The page control is taller than the palette; it moves up inside this clip as the
    // scroll bar moves down.
    auto* clip = new Panel(Panel2, QString());
    clip->setProperty("formsComponent", false);
    clip->setBevelOuter(BevelKind::None);
    clip->setAlign(Align::Client);

    PageControl1 = new PageControl(clip, QStringLiteral("PageControl1"));
    PageControl1->setMultiLine(true);
    int contentHeight = 0;
    TabSheet* sheets[7] = {};
    const std::vector<PaletteTab>& tabs = paletteTabs();
    for (std::size_t i = 0; i < tabs.size() && i < std::size(sheets); ++i)
        sheets[i] = buildTab(tabs[i], contentHeight);
    TabSheet2 = sheets[0];
    TabSheet1 = sheets[1];
    TabSheet4 = sheets[2];
    TabSheet7 = sheets[3];
    TabSheet24 = sheets[4];
    TabSheet22 = sheets[5];
    TabSheet29 = sheets[6];
    // The tab rows, and so the height, follow from the width.
    PageControl1->setBounds(0, 0, PageControlWidth, contentHeight);
    PageControl1->setHeight(contentHeight + PageControl1->tabBar()->sizeHint().height() + 8);

    // The inter-program link, offered only where LinkEnabled is set.
    Button2 = new Button(TabSheet2, QStringLiteral("Button2"));
    Button2->setCaption(QStringLiteral("Client"));
    Button2->setBounds(8, contentHeight - 30, 75, 25);
    Button2->setVisible(false);
    Button2->onClick = [this] { Button2Click(Button2); };
    Button3 = new Button(TabSheet2, QStringLiteral("Button3"));
    Button3->setCaption(QStringLiteral("Server"));
    Button3->setBounds(90, contentHeight - 30, 75, 25);
    Button3->setVisible(false);
    Button3->onClick = [this] { Button3Click(Button3); };

    // A wheel event reaches only the control under the pointer: each part of the palette
    // passes it on to the scroll bar.
    auto* wheel = new WheelToScrollBar(Panel2, ScrollBar1);
    Panel2->installEventFilter(wheel);
    for (QWidget* part : Panel2->findChildren<QWidget*>())
        if (part != ScrollBar1)
            part->installEventFilter(wheel);

    // Only these tabs carry the status-panel handler; the icons of every tab do.
    for (TabSheet* sheet : {TabSheet2, TabSheet1, TabSheet4})
        sheet->onMouseMove = [this, sheet](Qt::KeyboardModifiers, int x, int y) { Panel4MouseMove(sheet, x, y); };
}

TabSheet* TInterfaceWindow::buildTab(const PaletteTab& tab, int& height)
{
    auto* sheet = new TabSheet(PageControl1, tab.sheetName);
    sheet->setCaption(tab.caption);

    auto* logo = new Image(sheet, QStringLiteral("Logo") + tab.caption);
    logo->setBounds(8, LogoTop, 2 * IconColumnWidth, LogoHeight);
    logo->setPicture(makerLogo(tab.caption, tab.initials, tab.colour, QSize(2 * IconColumnWidth, LogoHeight)));

    int bottom = IconTop;
    for (std::size_t i = 0; i < tab.icons.size(); ++i) {
        const PaletteTab::Icon& icon = tab.icons[i];
        const int left = 8 + int(i % 2) * IconColumnWidth + (IconColumnWidth - IconFrameSize) / 2;
        const int top = IconTop + int(i / 2) * IconRowHeight;
        const QString number = QString::number(icon.deviceName);

        auto* frame = new Panel(sheet, QStringLiteral("IconFrame") + number);
        frame->setBounds(left, top, IconFrameSize, IconFrameSize);
        frame->setBevelOuter(BevelKind::Raised);
        frame->setBevelInner(BevelKind::Lowered);
        frame->setHint(icon.hint);
        frame->setAttribute(Qt::WA_NoMousePropagation);
        frame->onMouseMove = [this, frame](Qt::KeyboardModifiers, int x, int y) { Panel4MouseMove(frame, x, y); };

        auto* picture = new Image(frame, QStringLiteral("Icon") + number);
        const int inset = (IconFrameSize - IconPictureSize) / 2;
        picture->setBounds(inset, inset, IconPictureSize, IconPictureSize);
        picture->setPicture(devicePicture(icon.mark, tab.colour, IconPictureSize));
        picture->setHint(icon.hint);
        picture->setTag(icon.deviceName);
        picture->setCursor(Qt::OpenHandCursor);
        picture->setAttribute(Qt::WA_NoMousePropagation);
        picture->onMouseMove = [this, picture](Qt::KeyboardModifiers, int x, int y) {
            Panel4MouseMove(picture, x, y);
        };
        picture->onMouseDown = [this, picture](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            if (button == Qt::LeftButton)
                PaletteIconStartDrag(picture);
        };
        icons_.append(picture);

        auto* caption = new Label(sheet, QStringLiteral("IconCaption") + number);
        caption->setAutoSize(false);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        caption->setBounds(8 + int(i % 2) * IconColumnWidth, top + IconFrameSize + 4, IconColumnWidth - 4,
                           IconCaptionHeight);
        caption->setCaption(icon.caption);
        bottom = top + IconRowHeight;
    }
    height = std::max(height, bottom);
    return sheet;
}

void TInterfaceWindow::buildTreeSide()
{
    Panel8 = new Panel(this, QStringLiteral("Panel8"));
    Panel8->setAlign(Align::Client);
    Panel8->setBevelOuter(BevelKind::None);

    Panel33 = headingPanel(Panel8, QStringLiteral("Panel33"), QStringLiteral("Connected Devices"));

    Panel9 = headingPanel(Panel8, QStringLiteral("Panel9"), QStringLiteral("Click on connected devices to view and configure"));

    PaintBox5 = new PaintBox(Panel8, QStringLiteral("PaintBox5"));
    PaintBox5->setWidth(41);
    PaintBox5->setAlign(Align::Left);
    PaintBox5->onPaint = [this](QPainter& canvas) { PaintBox5Paint(canvas); };

    TreeView1 = new TreeView(Panel8, QStringLiteral("TreeView1"));
    TreeView1->setAlign(Align::Client);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setIndentation(20);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    TreeView1->setFont(font);
    TreeView1->setImages(portTreeImages());
    TreeView1->onClick = [this] { TreeView1Click(TreeView1); };
    TreeView1->onMouseMove = [this](Qt::KeyboardModifiers, int x, int y) { TreeView1MouseMove(TreeView1, x, y); };
    TreeView1->onDragOver = [this](QObject* source, const QString&, int x, int y, bool& accept) {
        TreeView1DragOver(TreeView1, source, x, y, accept);
    };
    TreeView1->onDragDrop = [this](QObject* source, const QString&, int x, int y) {
        TreeView1DragDrop(TreeView1, source, x, y);
    };
}

void TInterfaceWindow::FormCreate()
{
    setColor(FormColour);
    Panel3->setColor(PanelColour);
    Panel33->setColor(PanelColour);
    // Without the link, as in this edition, the user never sees them.
    for (Button* button : {Button2, Button3}) {
        if (LinkEnabled)
            button->show();
        else
            keepHidden(button);
    }

    ScrollBar1->setMax(std::max(0, PageControl1->height() - PaletteScrollMargin));

    setBorderless(true);
    int height = 600;
    if (MdiFrame* frame = mdiFrame()) {
        height = frame->clientHeight() - 4;
        for (const QString& bar : {QStringLiteral("Panel2"), QStringLiteral("Panel7")}) {
            if (auto* panel = frame->component<Panel>(bar))
                height -= panel->height();
        }
    }
    setBounds(0, 0, screenWidth() - 400, height);

    PageControl1->setActivePage(TabSheet2);
    RefreshPortTree();
    Button1Click(this);
    show();
    reportPortListProblems();
}

// ---------------------------------------------------------------- port tree

TreeNode* TInterfaceWindow::root() const
{
    return TreeView1->topLevelItemCount() > 0 ? static_cast<TreeNode*>(TreeView1->topLevelItem(0)) : nullptr;
}

QStringList TInterfaceWindow::portNames() const
{
    QStringList ports = serialPortNames(portScanPlaces);
    ports << deviceName(DeviceNameIndex::Webcam) << deviceName(DeviceNameIndex::Ethernet);
    return ports;
}

void TInterfaceWindow::reportPortListProblems()
{
    ::reportPortListProblems(portScanPlaces);
}

void TInterfaceWindow::RefreshPortTree()
{
    ComboBox1->clear();
    const QStringList ports = portNames();
    ComboBox1->addItems(ports);

    TreeView1->clear();
    TreeNode* computer = TreeView1->addChild(nullptr, deviceName(DeviceNameIndex::Root));
    computer->setImageIndex(ComputerImage);
    for (const QString& port : ports)
        TreeView1->addChild(computer, port)->setImageIndex(PortImage);
    TreeView1->expandAll();
}

TreeNode* TInterfaceWindow::addNode(TreeNode* parent, const QString& text)
{
    TreeNode* node = TreeView1->addChild(parent, text);
    node->setImageIndex(InstrumentImage);
    return node;
}

void TInterfaceWindow::expandNode(TreeNode* node)
{
    if (node != nullptr)
        node->setExpanded(true);
}

void TInterfaceWindow::selectNode(TreeNode* node) { TreeView1->setSelected(node); }

void TInterfaceWindow::setDraggedDeviceName(const QString& name) { DraggedDeviceName = name; }

// ---------------------------------------------------------------- nodes and windows

Form* TInterfaceWindow::windowOfNode(TreeNode* node) const
{
    if (node == nullptr)
        return nullptr;
    if (Form* window = liveWindow(node->linkedObject()))
        return window;
    // The same instrument placed twice on one port is one window.
    if (TreeNode* port = node->parentNode()) {
        for (int i = 0; i < port->count(); ++i) {
            TreeNode* sibling = port->item(i);
            if (sibling == node || sibling->text() != node->text())
                continue;
            if (Form* window = liveWindow(sibling->linkedObject()))
                return window;
        }
    }
    return nullptr;
}

TreeNode* TInterfaceWindow::nodeOfWindow(const Form* window) const
{
    if (window == nullptr)
        return nullptr;
    for (TreeNode* node : TreeView1->nodes()) {
        if (node->linkedObject() == window)
            return node;
    }
    return nullptr;
}

void TInterfaceWindow::DeleteNodeOfWindow(const Form& window)
{
    if (TreeNode* node = nodeOfWindow(&window))
        TreeView1->deleteNode(node);
}

void TInterfaceWindow::OpenDeviceForSelectedNode(const QString& hint)
{
    // The node's port decides the network variant; the hint carries nothing more.
    Q_UNUSED(hint);
    TreeNode* node = TreeView1->selected();
    if (node == nullptr)
        return;
    expandWithDescendants(node);
    if (node->level() <= 1)
        return;   // the computer or a port

    if (Form* window = windowOfNode(node)) {
        if (const ChannelNodeForm* form = channelFormOf(*window))
            showChannelSetup(*window, *form);
        window->show();
        return;
    }
    if (showChannelNodeWindow(node) || showSwitchboxNodeWindow(node))
        return;

    const QString text = node->text();
    const QString port = node->parentNode()->text();
    for (const CreationPlan& plan : deviceRegistry().plansFor(text, port)) {
        CreateWindowFromPlan(plan, [this, node](Form& window) {
            // The node may be gone by now if an earlier window of it closed at once.
            if (TreeView1->nodes().contains(node) && !liveWindow(node->linkedObject()))
                node->setLinkedObject(&window);
        });
    }
}

std::pair<Form*, const ChannelNodeForm*> TInterfaceWindow::channelNodeWindow(TreeNode* instrument) const
{
    if (instrument == nullptr || instrument->level() < 2)
        return {nullptr, nullptr};
    Form* window = windowOfNode(instrument);
    return {window, window != nullptr ? channelFormOf(*window) : nullptr};
}

// A free or switchbox channel of an instrument whose window serves its channels.
bool TInterfaceWindow::showChannelNodeWindow(TreeNode* node)
{
    const auto [window, form] = channelNodeWindow(node->parentNode());
    if (form == nullptr)
        return false;
    const QString text = node->text();
    if (text.contains(F250FreeChannelA) || text.contains(F250FreeChannelB))
        showChannelSetup(*window, *form);
    if (text.contains(form->channelA.channelText) || text.contains(form->channelB.channelText)) {
        showTabs(*window, form->channelSetupTabs, false);
        showComponent(*window, form->channelA.switchboxTab, text.contains(form->channelA.channelText));
        showComponent(*window, form->channelB.switchboxTab, text.contains(form->channelB.channelText));
    }
    window->show();
    return true;
}

// A switchbox on a channel of such an instrument: placed just now, or clicked.
bool TInterfaceWindow::showSwitchboxNodeWindow(TreeNode* node)
{
    TreeNode* channel = node->parentNode();
    const auto [window, form] = channelNodeWindow(channel != nullptr ? channel->parentNode() : nullptr);
    if (form == nullptr)
        return false;
    showTabs(*window, form->channelSetupTabs, false);
    const QString channelText = channel->text();
    const std::pair<const SwitchboxChannelForm*, const SwitchboxChannelForm*> channels[] = {
        {&form->channelA, &form->channelB}, {&form->channelB, &form->channelA}};
    for (const auto& [own, other] : channels) {
        if (!channelText.contains(own->channelText))
            continue;
        if (isSwitchboxName(DraggedDeviceName))
            configureSwitchboxChannel(*window, *own, *other);
        if (DraggedDeviceName.isEmpty()) {
            showComponent(*window, own->switchboxTab, true);
            showComponent(*window, other->switchboxTab, false);
        }
    }
    window->show();
    return true;
}

// ---------------------------------------------------------------- placing

DropTarget TInterfaceWindow::dropTargetOf(TreeNode* node) const
{
    DropTarget target;
    target.text = node->text();
    target.isRoot = node->level() == 0;
    target.isPortNode = node->level() == 1;
    target.parentText = node->parentNode() != nullptr ? node->parentNode()->text() : QString();
    target.hasChildren = node->count() > 0;
    return target;
}

bool TInterfaceWindow::CanDropDevice(int x, int y)
{
    TreeNode* node = TreeView1->nodeAt(x, y);
    if (node == nullptr)
        return false;
    const DropDecision decision = ::CanDropDevice(DraggedDeviceName, dropTargetOf(node));
    if (!decision.allowed)
        dialogs().information(decision.messageText());
    return decision.allowed;
}

void TInterfaceWindow::TreeView1DragOver(QObject*, QObject*, int, int, bool& accept) { accept = true; }

bool TInterfaceWindow::pointOnNodeLabel(TreeNode* node, int x, int y) const
{
    const QRect row = TreeView1->visualItemRect(node);
    int labelWidth = QFontMetrics(TreeView1->font()).horizontalAdvance(node->text()) + 8;
    if (!node->icon(0).isNull())
        labelWidth += TreeView1->iconSize().width() + 4;
    return row.contains(x, y) && x < row.left() + labelWidth;
}

void TInterfaceWindow::TreeView1DragDrop(QObject* sender, QObject* source, int x, int y)
{
    // Only a palette picture places anything; text dragged in from elsewhere is not
    // even judged, so it shows no refusal.
    TreeNode* target = TreeView1->nodeAt(x, y);
    if (target == nullptr || sender != TreeView1 || !icons_.contains(dynamic_cast<Image*>(source)))
        return;
    if (!CanDropDevice(x, y) || !pointOnNodeLabel(target, x, y))
        return;

    const QString name = DraggedDeviceName;
    const DropTarget before = dropTargetOf(target);
    TreeNode* node = addNode(target, name);
    expandWithDescendants(target);
    TreeView1->setSelected(node);
    if (name == deviceName(DeviceNameIndex::F250)) {
        addNode(node, F250FreeChannelA);
        addNode(node, F250FreeChannelB);
    }
    if (const std::optional<QString> channelText = ChannelTextAfterDrop(name, before))
        target->setText(*channelText);
    OpenDeviceForSelectedNode(target->text());
}

void TInterfaceWindow::PaletteIconStartDrag(Image* icon)
{
    if (icon == nullptr || icon->tag() < 0 || icon->tag() >= DeviceNameCount)
        return;
    DraggedDeviceName = deviceName(icon->tag());
    icon->beginDrag(DraggedDeviceName);
}

Image* TInterfaceWindow::paletteIcon(const QString& name) const
{
    for (Image* icon : icons_) {
        if (deviceName(icon->tag()) == name)
            return icon;
    }
    return nullptr;
}

void TInterfaceWindow::TreeView1Click(QObject*) { OpenDeviceForSelectedNode(QString()); }

// ---------------------------------------------------------------- hints, tips, painting

void TInterfaceWindow::showStatusText(const QString& text)
{
    MdiFrame* frame = mdiFrame();
    if (auto* status = frame != nullptr ? frame->component<Panel>(QStringLiteral("Panel7")) : nullptr)
        status->setCaption(text);
}

void TInterfaceWindow::TreeView1MouseMove(QObject*, int, int)
{
    showStatusText(DynamicCaptions[TreeHintCaption].current);
}

void TInterfaceWindow::Panel4MouseMove(QObject* sender, int, int)
{
    showStatusText(QString());
    if (dynamic_cast<Panel*>(sender) != nullptr || dynamic_cast<Image*>(sender) != nullptr)
        showStatusText(dynamic_cast<ControlBase*>(sender)->hint());
}

void TInterfaceWindow::PaintBox5Paint(QPainter& canvas)
{
    if (interfaceFrameServices().paintTiledBackground)
        interfaceFrameServices().paintTiledBackground(canvas);
    else
        canvas.fillRect(PaintBox5->rect(), FormColour);
}

void TInterfaceWindow::ScrollBar1Change(QObject*) { PageControl1->setTop(-ScrollBar1->position()); }

void TInterfaceWindow::Button1Click(QObject*)
{
    MdiFrame* frame = mdiFrame();
    auto* tipsButton = frame != nullptr ? frame->component<ToolButton>(QStringLiteral("ToolButton2")) : nullptr;
    if (tipsButton != nullptr && tipsButton->caption() == DynamicCaptions[HideTipsCaption].current)
        AttachInterfaceTips();
    else
        tips_.reset();
}

void TInterfaceWindow::AttachInterfaceTips()
{
    tips_ = std::make_unique<BalloonTipWindow>();
    for (TabSheet* sheet : {TabSheet1, TabSheet2, TabSheet4})
        tips_->addTool(sheet, BalloonTips[TipsTab]);
    tips_->addTool(TabSheet7, BalloonTips[QuorvelToolsTip]);
    tips_->addTool(TreeView1, BalloonTips[TreeTip]);
}

// ---------------------------------------------------------------- interface files

void TInterfaceWindow::LoadInterface1Click() { loadInterfaceWithDialog(*this); }
void TInterfaceWindow::LoadDefaultInterface1Click() { loadDefaultInterface(*this); }
void TInterfaceWindow::SaveDefaultInterface1Click() { saveDefaultInterface(*this); }
void TInterfaceWindow::SaveIntegerface1Click() { saveInterfaceWithDialog(*this); }

Form* TInterfaceWindow::windowCaptioned(const QString& caption) const
{
    MdiFrame* frame = mdiFrame();
    return frame != nullptr ? frame->findChildByCaption(caption) : nullptr;
}

QList<Form*> TInterfaceWindow::childWindows() const
{
    MdiFrame* frame = mdiFrame();
    return frame != nullptr ? frame->mdiChildren() : QList<Form*>{};
}

bool TInterfaceWindow::mayReplaceInterface()
{
    const auto& ask = interfaceFrameServices().mayReplaceInterface;
    return !ask || ask();
}

void TInterfaceWindow::clearInterface()
{
    if (interfaceFrameServices().closeAllDeviceWindows)
        interfaceFrameServices().closeAllDeviceWindows();
    else
        closeDeviceWindowsHere();
    TreeView1->clear();
    RefreshPortTree();
}

// ---------------------------------------------------------------- inter-program link

Form* TInterfaceWindow::linkWindow(const QString& className) const
{
    MdiFrame* frame = mdiFrame();
    if (!frame)
        return nullptr;
    const QList<Form*> windows = frame->childrenOfClass(className);
    return windows.isEmpty() ? nullptr : windows.first();
}

Form* TInterfaceWindow::openLinkWindow(const QString& className)
{
    const WindowClassEntry* entry = deviceRegistry().windowClass(className);
    if (!entry || !entry->factory)
        return nullptr;
    Form* window = entry->factory();
    if (!window)
        return nullptr;
    window->setLeft(PageControl1->width() + 4);
    window->setTag(mdiFrame() ? mdiFrame()->mdiChildCount() : 1);
    window->show();
    return window;
}

void TInterfaceWindow::Button2Click(QObject*)
{
    if (Form* client = linkWindow(QStringLiteral("TGarvoltReceiverWindow")))
        client->show();
    else
        openLinkWindow(QStringLiteral("TGarvoltReceiverWindow"));
}

void TInterfaceWindow::Button3Click(QObject*)
{
    // A copy that serves names its device in its frame's title.
    const QString serving = LinkChannel::askTitle(LinkChannel::ServerCaption);
    const QString frameCaption = mdiFrame() ? mdiFrame()->caption() : QString();
    if (serving.contains(MainTitle + QStringLiteral(" Server: "), Qt::CaseInsensitive) && frameCaption == MainTitle) {
        dialogs().warning(serving + QStringLiteral(" is already running."));
        return;
    }
    if (Form* server = linkWindow(QStringLiteral("TGarvoltTransmitterWindow"))) {
        server->show();
        return;
    }
    if (dialogs().question(QStringLiteral("Only one server instance is permitted, do you wish to continue ?"),
                           {DialogButton::Yes, DialogButton::No})
        == DialogButton::No)
        return;
    openLinkWindow(QStringLiteral("TGarvoltTransmitterWindow"));
}
