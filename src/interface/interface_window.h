#pragma once

#include "forms/form.h"
#include "interface/interface_file_host.h"
#include "platform/port_names.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>

class BalloonTipWindow;
class Button;
class ComboBox;
class Image;
class PageControl;
class PaintBox;
class Panel;
class ScrollBar;
class TabSheet;
class TreeNode;
class TreeView;
struct DropTarget;
struct PaletteTab;

// The "Device Selector": the device palette on the left, from which the user drags
// instruments onto the port tree "Connected Devices" on the right. Every instrument
// node stands for one instrument window: the node that created a window is linked to
// it, and that window, closing, deletes exactly that node.
struct ChannelNodeForm;

class TInterfaceWindow : public Form, public InterfaceFileHost {
public:
    TInterfaceWindow();
    ~TInterfaceWindow() override;

    // ---- components
    Panel* Panel1;             // hidden top strip
    Button* Button1;           // hidden: the balloon-tips switch
    Panel* Panel2;             // the palette side
    Panel* Panel3;             // "Device Palette"
    PageControl* PageControl1; // the palette tabs
    TabSheet* TabSheet2;       // "Dravenor"
    TabSheet* TabSheet1;       // "ASL"
    TabSheet* TabSheet4;       // "Labfacility"
    TabSheet* TabSheet7;       // "QuorvelTools"
    TabSheet* TabSheet24;      // "Cropico"
    TabSheet* TabSheet22;      // "Eurotherm"
    TabSheet* TabSheet29;      // "Kambic"
    Button* Button2;           // hidden "Client" of the inter-program link
    Button* Button3;           // hidden "Server"
    ScrollBar* ScrollBar1;     // scrolls the palette
    Panel* Panel8;             // the tree side
    Panel* Panel33;            // "Connected Devices"
    Panel* Panel9;             // "Click on connected devices to view and configure"
    PaintBox* PaintBox5;       // the frame's tiled background
    TreeView* TreeView1;       // the port tree
    ComboBox* ComboBox1;       // hidden: the port list, in tree order

    // ---- handlers
    void FormCreate();
    // Lists the ports again and rebuilds the tree: "My Computer", the serial ports,
    // "Webcam Video", "Ethernet", all expanded.
    void RefreshPortTree();
    // Shows the window of the selected node, or creates it from the node's text. The
    // node's parent decides between the serial and the network window of an
    // instrument that has both; the hint is what the callers pass, kept for them.
    void OpenDeviceForSelectedNode(const QString& hint);
    // The placement rules for DraggedDeviceName on the node at (x, y) of the tree's
    // viewport; a refusal is shown in an information box.
    bool CanDropDevice(int x, int y);
    void TreeView1DragOver(QObject* sender, QObject* source, int x, int y, bool& accept);
    // Places DraggedDeviceName under the node at (x, y) when the drag comes from a
    // palette picture and the rules allow it, then opens its window.
    void TreeView1DragDrop(QObject* sender, QObject* source, int x, int y);
    void TreeView1Click(QObject* sender = nullptr);
    void TreeView1MouseMove(QObject* sender, int x, int y);
    // Status-panel hint of the palette's tabs, icon frames and icons.
    void Panel4MouseMove(QObject* sender, int x, int y);
    void PaintBox5Paint(QPainter& canvas);
    void ScrollBar1Change(QObject* sender = nullptr);
    // Tips on while the frame's tips button reads "Hide Tips", off otherwise.
    void Button1Click(QObject* sender = nullptr);
    // The inter-program link (shown only while it is offered): "Client" opens the one link
    // client window of the program; "Server" the one server window, unless another copy
    // serves already.
    void Button2Click(QObject* sender = nullptr);
    void Button3Click(QObject* sender = nullptr);
    void AttachInterfaceTips();
    // The start of a drag from a palette picture.
    void PaletteIconStartDrag(Image* icon);

    void LoadInterface1Click();
    void LoadDefaultInterface1Click();
    void SaveDefaultInterface1Click();
    void SaveIntegerface1Click();

    // ---- palette
    // The icon pictures; each one's Tag is the DeviceNames entry it places.
    QList<Image*> paletteIcons() const { return icons_; }
    Image* paletteIcon(const QString& deviceName) const;
    bool tipsOn() const { return tips_ != nullptr; }
    const BalloonTipWindow* tips() const { return tips_.get(); }

    // ---- nodes and windows
    TreeNode* root() const;
    // The window a node stands for: its own, or that of another node of the same name
    // on the same port (a second drop of one instrument). Null when there is none.
    Form* windowOfNode(TreeNode* node) const;
    // The node that created the window, or null.
    TreeNode* nodeOfWindow(const Form* window) const;
    // Deletes the node that created the window, with its descendants, and no other.
    void DeleteNodeOfWindow(const Form& window);

    // Where RefreshPortTree looks for serial ports; tests point it at a fake device tree.
    PortScanPlaces portScanPlaces;

    // ---- InterfaceFileHost
    TreeNode* rootNode() const override { return root(); }
    Form* windowCaptioned(const QString& caption) const override;
    QList<Form*> childWindows() const override;
    // Loading a file ends a running test only when the user agrees, as Clear All does.
    bool mayReplaceInterface() override;
    void clearInterface() override;
    QStringList portNames() const override;
    void reportPortListProblems() override;
    TreeNode* addNode(TreeNode* parent, const QString& text) override;
    void expandNode(TreeNode* node) override;
    void selectNode(TreeNode* node) override;
    void setDraggedDeviceName(const QString& name) override;
    void openDeviceForSelectedNode(const QString& hint) override { OpenDeviceForSelectedNode(hint); }

private:
    void buildPalette();
    void buildTreeSide();
    TabSheet* buildTab(const PaletteTab& tab, int& height);
    void showStatusText(const QString& text);
    DropTarget dropTargetOf(TreeNode* node) const;
    bool pointOnNodeLabel(TreeNode* node, int x, int y) const;
    // The window of an instrument node and its channel-node form, when its window
    // serves channel nodes (the form is null otherwise).
    std::pair<Form*, const ChannelNodeForm*> channelNodeWindow(TreeNode* instrument) const;
    bool showChannelNodeWindow(TreeNode* node);
    bool showSwitchboxNodeWindow(TreeNode* node);
    // The program's window of that link class, or null.
    Form* linkWindow(const QString& className) const;
    Form* openLinkWindow(const QString& className);

    QList<Image*> icons_;
    std::unique_ptr<BalloonTipWindow> tips_;
    bool ownsWidthHook_ = false;
};

// The one interface window, from the start timer to the end.
extern TInterfaceWindow* InterfaceWindow;

// The DeviceNames entry being placed: set when a drag starts from a palette icon, and by
// switchbox masters and the interface-file loader before they add a node.
extern QString DraggedDeviceName;
